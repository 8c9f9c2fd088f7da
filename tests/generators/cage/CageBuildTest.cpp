// The cage build: the sources' quads welded into one control mesh, offset and relaxed, checked edge by
// edge (each failure with its generation message and the unrefined quads as the sources' skins), refined
// through OpenSubdiv and cut back into the sources' skins.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/support/RefinerPoint.h"
#include "tests/support/SkinChecksum.h"

#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "generators/cage/CageNode.h"
#include "generators/cage/CageRefinement.h"
#include "generators/cap/CapNode.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QTemporaryDir>

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <set>

using namespace BranchTest;

namespace
{
// A source that lists the quads a test gives it; skin 0 is its lip, skin 1 its surface.
class CQuadSource : public CCapNode
{
  public:
    bool NeedsPrepass() override { return true; }
    bool IsSubdivisionDirty() override { return m_bMarked; }
    void MarkSubdivisionDirty() override { m_bMarked = true; }
    // Corners in winding order; u, v default to x, y.
    SCageSourceQuad& Add(std::initializer_list<EyeVec3> vCorners, int32_t nSkin = 0)
    {
        SCageSourceQuad sQuad;
        sQuad.m_pNode = this;
        sQuad.m_nSkin = nSkin;
        int c = 0;
        for (const EyeVec3& v : vCorners)
        {
            sQuad.m_aCorners[c].m_vPosition = v;
            sQuad.m_aCorners[c].m_vTexCoords = EyeVec2(v.x, v.y);
            ++c;
        }
        m_vCageQuads.push_back(sQuad);
        return m_vCageQuads.back();
    }
    bool m_bMarked = false;
    // Refinement's output runs out of memory the first time it asks for this source's skins.
    void CollectPrepassGeometry(std::vector<CSkin*>& vSkins) override
    {
        if (m_nFailures > 0)
        {
            --m_nFailures;
            throw std::bad_alloc();
        }
        CCapNode::CollectPrepassGeometry(vSkins);
    }
    int m_nFailures = 0;
};

// Stands in for the application and keeps what is printed.
class CPrintCapture : public CStandInApp
{
  public:
    void Print(const std::string& strText) override { m_strText += strText; }
    std::string m_strText;
};

struct SCageBuildFixture
{
    SCageBuildFixture()
    {
        pGenerator = tree.AddGeneratorOf<CCageNode>(tree.model.FindTreeGenerator(), "Cage");
        cCage.m_pGenerator = pGenerator;
        cCage.m_aDerivedValues[CCageNode::eSubdivisionRelax].SetFloat(0.0f);
    }
    ~SCageBuildFixture() { cCage.m_pGenerator = nullptr; }
    void SetLevel(int32_t nLevel) { cCage.m_aDerivedValues[CCageNode::eSubdivisionLevel].SetInt(nLevel); }
    void Build(std::initializer_list<CQuadSource*> vSources)
    {
        pGenerator->m_cMessages.Clear();
        cCage.ResetCage();
        for (CQuadSource* p : vSources)
            cCage.AddCageSource(p);
        cCage.RebuildCage();
    }
    std::multiset<int32_t> Messages() const
    {
        std::multiset<int32_t> setIds;
        for (const SThreadMessageList& rList : pGenerator->m_cMessages.m_vThreadLists)
            for (const SMessageEntry& r : rList)
                if (r.m_nMessage >= 0)
                    setIds.insert(r.m_nMessage);
        return setIds;
    }
    SBranchModel tree;
    CGenerator* pGenerator = nullptr;
    CCageNode cCage;
};

void ExpectNear(const EyeVec3& a, const EyeVec3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// The unit square in the z = 0 plane, u and v along x and y.
CQuadSource& Square(CQuadSource& r)
{
    r.Add({EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(1, 1, 0), EyeVec3(0, 1, 0)});
    return r;
}
} // namespace

// Corners within 1e-5 of each other share a point, 2e-5 apart they do not; offsets are averaged over
// the corners that share a point.
TEST(CageBuild, WeldAndOffsets)
{
    SCageBuildFixture f;
    f.SetLevel(0);
    CQuadSource a, b, c;
    Square(a);
    // b shares a's right edge within 1e-5.
    b.Add({EyeVec3(1.000008f, 0, 0), EyeVec3(2, 0, 0), EyeVec3(2, 1, 0), EyeVec3(1, 1.000008f, 0)});
    // c sits 2e-5 above b's right edge: an open seam.
    c.Add({EyeVec3(2, 0, 0.00002f), EyeVec3(3, 0, 0), EyeVec3(3, 1, 0), EyeVec3(2, 1, 0.00002f)});
    f.Build({&a, &b, &c});
    EXPECT_EQ(f.cCage.m_vControlPoints.size(), 10u);
    EXPECT_EQ(f.cCage.GetCageSize(), 3.0f);
    EXPECT_TRUE(f.Messages().empty());

    // Three corners at one point with after-offsets (1,0,0), (1,0,0), (4,0,0): it moves by (2,0,0); a
    // before-offset moves its point as well, a zero one does not.
    CQuadSource d;
    const EyeVec3 O(0, 0, 0);
    d.Add({O, EyeVec3(1, 0, 0), EyeVec3(1, 1, 0), EyeVec3(0, 1, 0)}).m_aCorners[0].m_vZeroA =
        EyeVec3(1, 0, 0);
    d.Add({O, EyeVec3(0, 1, 0), EyeVec3(-1, 1, 0), EyeVec3(-1, 0, 0)}).m_aCorners[0].m_vZeroA =
        EyeVec3(1, 0, 0);
    SCageSourceQuad& rThird = d.Add({O, EyeVec3(-1, 0, 0), EyeVec3(-1, -1, 0), EyeVec3(0, -1, 0)});
    rThird.m_aCorners[0].m_vZeroA = EyeVec3(4, 0, 0);
    rThird.m_aCorners[2].m_vZeroB = EyeVec3(0, 0, 3);
    f.Build({&d});
    ASSERT_EQ(f.cCage.m_vControlPoints.size(), 8u);
    ExpectNear(f.cCage.m_vControlPoints[static_cast<size_t>(f.cCage.m_vQuadCorners[0])], EyeVec3(2, 0, 0));
    ExpectNear(f.cCage.m_vControlPoints[static_cast<size_t>(f.cCage.m_vQuadCorners[10])], EyeVec3(-1, -1, 3));
    ExpectNear(f.cCage.m_vControlPoints[static_cast<size_t>(f.cCage.m_vQuadCorners[1])], EyeVec3(1, 0, 0));
    // A quad that is not used adds nothing.
    rThird.m_aFlags[0] = 0;
    f.Build({&d});
    EXPECT_EQ(f.cCage.m_vControlPoints.size(), 6u);
    EXPECT_EQ(f.cCage.GetCageSize(), 2.0f);
    // A new pass drops the sources' quad lists, and with them every record pointing into them.
    ASSERT_EQ(f.cCage.m_vQuadRecords.size(), 2u);
    f.cCage.ResetCage();
    EXPECT_TRUE(f.cCage.m_vQuadRecords.empty());
}

// Two quads side by side whose shared corners lie a little apart in all three coordinates, around the
// origin (where every coordinate changes sign) and far from it, where coordinates are coarser than the
// tolerance: the corners join exactly when each coordinate is within 1e-5.
TEST(CageBuild, SharedCornersWeldInEveryCoordinateOnlyWithinTheTolerance)
{
    struct SCase
    {
        const char* m_pName;
        EyeVec3 m_vBase;
        float m_fLeft;  // the left quad's shared corners move by -this in x, y and z
        float m_fRight; // the right quad's by +this
        size_t m_nPoints;
    };
    const float fStep = std::nextafter(1000.0f, 2000.0f) - 1000.0f;
    const SCase aCases[] = {
        {"8e-6 apart across zero", EyeVec3(), 4e-6f, 4e-6f, 6},
        {"1e-5 less a little apart across zero", EyeVec3(), 4.9e-6f, 4.9e-6f, 6},
        {"1.2e-5 apart across zero", EyeVec3(), 6e-6f, 6e-6f, 8},
        {"8e-6 apart on one side of zero", EyeVec3(0.5f, 0.5f, 0.5f), 0.0f, 8e-6f, 6},
        {"the same far out", EyeVec3(1000, -1000, 1000), 0.0f, 0.0f, 6},
        {"one coordinate step apart far out", EyeVec3(1000, -1000, 1000), 0.0f, fStep, 8},
    };
    for (const SCase& c : aCases)
    {
        SCageBuildFixture f;
        f.SetLevel(0);
        const EyeVec3 B = c.m_vBase;
        const EyeVec3 L(-c.m_fLeft, -c.m_fLeft, -c.m_fLeft);
        const EyeVec3 R(c.m_fRight, c.m_fRight, c.m_fRight);
        CQuadSource a, b;
        a.Add({B + EyeVec3(-1, 0, 0), B + L, B + EyeVec3(0, 1, 0) + L, B + EyeVec3(-1, 1, 0)});
        b.Add({B + R, B + EyeVec3(1, 0, 0), B + EyeVec3(1, 1, 0), B + EyeVec3(0, 1, 0) + R});
        f.Build({&a, &b});
        EXPECT_EQ(f.cCage.m_vControlPoints.size(), c.m_nPoints) << c.m_pName;
        if (c.m_nPoints == 6 && f.cCage.m_vQuadCorners.size() == 8)
        {
            // The right quad's shared corners name the left one's points, whichever source came first.
            const std::set<int32_t> setLeft(f.cCage.m_vQuadCorners.begin(),
                                            f.cCage.m_vQuadCorners.begin() + 4);
            const std::set<int32_t> setRight(f.cCage.m_vQuadCorners.begin() + 4,
                                             f.cCage.m_vQuadCorners.end());
            std::vector<int32_t> vShared;
            std::set_intersection(setLeft.begin(), setLeft.end(), setRight.begin(), setRight.end(),
                                  std::back_inserter(vShared));
            EXPECT_EQ(vShared.size(), 2u) << c.m_pName;
        }
    }
}

// Corners on a line 6e-6 apart, so each is within the weld tolerance of the corners just before and
// after it but not of those two away, in quads enough to be welded over the threads. A corner welds to
// the earliest point before it, and a corner whose only earlier partner welded away is a point itself:
// the even corners are points and each odd one joins the even one before it, across quads and across
// the threads' shares of the corners alike. Exact copies of the first quad's corners after all of them
// weld to the points of the first quad.
TEST(CageBuild, AChainOfCornersEachWithinTheToleranceOfTheNextWeldsInPairsOnEveryThreadCount)
{
    const int nQuads = 1100;
    CQuadSource s;
    auto At = [](int k) { return EyeVec3(0.25f + 6e-6f * float(k), 0.5f, -0.5f); };
    for (int q = 0; q < nQuads; ++q)
        s.Add({At(4 * q), At(4 * q + 1), At(4 * q + 2), At(4 * q + 3)});
    s.Add({At(0), At(1), At(2), At(3)});
    const int nThreads = omp_get_max_threads();
    for (const int nRunThreads : {1, 8})
    {
        omp_set_num_threads(nRunThreads);
        SCageBuildFixture f;
        f.SetLevel(0);
        f.Build({&s});
        const std::vector<int32_t>& v = f.cCage.m_vQuadCorners;
        ASSERT_EQ(f.cCage.m_vControlPoints.size(), size_t(2 * nQuads)) << nRunThreads;
        ASSERT_EQ(v.size(), size_t(4 * nQuads + 4)) << nRunThreads;
        int nWrong = 0;
        for (int k = 0; k < 4 * nQuads; ++k)
            nWrong += v[size_t(k)] != k / 2 ? 1 : 0;
        EXPECT_EQ(nWrong, 0) << nRunThreads << " threads";
        EXPECT_EQ(std::vector<int32_t>(v.end() - 4, v.end()), (std::vector<int32_t>{0, 0, 1, 1}))
            << nRunThreads;
        EXPECT_EQ(f.cCage.m_vControlPoints[1].x, At(2).x) << nRunThreads;
    }
    omp_set_num_threads(nThreads);
}

// Two quads in a row, only the middle points free to move: ten Jacobi steps towards the mean of the
// edge neighbours with the amount times the curve's share ("Linear growth": weight over the largest).
// By symmetry the middle points' offset in x shrinks by (1 - 2a/3) per step and their height above
// the fixed point 1/4 by (1 - 4a/3).
TEST(CageBuild, RelaxationMovesTheWeightedPointsTowardsTheirNeighbours)
{
    SCageBuildFixture f;
    f.SetLevel(0);
    const float d = 0.3f;
    CQuadSource s;
    s.Add({EyeVec3(0, 0, 0), EyeVec3(1 + d, 0, 0), EyeVec3(1 + d, 1, 0), EyeVec3(0, 1, 0)});
    s.Add({EyeVec3(1 + d, 0, 0), EyeVec3(2, 0, 0), EyeVec3(2, 1, 0), EyeVec3(1 + d, 1, 0)});
    SCageSourceQuad& rLeft = s.m_vCageQuads[0];
    SCageSourceQuad& rRight = s.m_vCageQuads[1];
    rLeft.m_aCorners[1].m_fZero = rLeft.m_aCorners[2].m_fZero = 2.0f;
    rRight.m_aCorners[0].m_fZero = rRight.m_aCorners[3].m_fZero = 2.0f;
    for (float fAmount : {0.0f, 0.25f})
    {
        f.cCage.m_aDerivedValues[CCageNode::eSubdivisionRelax].SetFloat(fAmount);
        f.Build({&s});
        ASSERT_EQ(f.cCage.m_vControlPoints.size(), 6u);
        const EyeVec3& B = f.cCage.m_vControlPoints[static_cast<size_t>(f.cCage.m_vQuadCorners[1])];
        const EyeVec3& E = f.cCage.m_vControlPoints[static_cast<size_t>(f.cCage.m_vQuadCorners[2])];
        const float fX = 1.0f + d * std::pow(1.0f - 2.0f * fAmount / 3.0f, 10.0f);
        const float fY =
            fAmount == 0.0f ? 0.0f : 0.25f - 0.25f * std::pow(1.0f - 4.0f * fAmount / 3.0f, 10.0f);
        ExpectNear(B, EyeVec3(fX, fY, 0));
        ExpectNear(E, EyeVec3(fX, 1.0f - fY, 0));
        // The corners, weight 0 after the curve, stay.
        ExpectNear(f.cCage.m_vControlPoints[static_cast<size_t>(f.cCage.m_vQuadCorners[0])],
                   EyeVec3(0, 0, 0));
    }
    // All weights 0: nothing moves.
    for (SCageSourceQuad& r : s.m_vCageQuads)
        for (SCageSourceCorner& rCorner : r.m_aCorners)
            rCorner.m_fZero = 0.0f;
    f.Build({&s});
    ExpectNear(f.cCage.m_vControlPoints[static_cast<size_t>(f.cCage.m_vQuadCorners[1])],
               EyeVec3(1 + d, 0, 0));
}

// Level 0 and level 1 of the unit square: the skin's vertices, faces and frames; u running the other
// way keeps the binormal, v running the other way turns it round.
TEST(CageBuild, UnitSquareAtLevelsZeroAndOne)
{
    SCageBuildFixture f;
    CQuadSource s;
    Square(s);
    f.SetLevel(0);
    f.Build({&s});
    const CSkin& rSkin = s.m_sLod0.m_cLip;
    ASSERT_EQ(rSkin.m_uiNumVertices, 4u);
    ASSERT_EQ(rSkin.m_uiNumIndices, 6u);
    const uint32_t auiTriangles[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(std::memcmp(rSkin.m_pIndices, auiTriangles, sizeof(auiTriangles)), 0);
    for (uint32_t i = 0; i < 4; ++i)
    {
        ExpectNear(rSkin.m_pVertices[i].m_vNormal, EyeVec3(0, 0, 1));
        ExpectNear(rSkin.m_pVertices[i].m_vBinormal, EyeVec3(0, 1, 0));
        ExpectNear(rSkin.m_pVertices[i].m_vTangent, EyeVec3(1, 0, 0));
        ExpectNear(rSkin.m_pVertices[i].m_vLodPosition, rSkin.m_pVertices[i].m_vPosition);
    }
    // The quad's skin 1 is emptied.
    EXPECT_EQ(s.m_sLod0.m_cSurface.m_uiNumVertices, 0u);

    struct SMirror
    {
        EyeVec2 aUv[4];
        EyeVec3 vBinormal;
    };
    for (const SMirror& c : {SMirror{{{1, 0}, {0, 0}, {0, 1}, {1, 1}}, EyeVec3(0, 1, 0)},
                             SMirror{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, EyeVec3(0, -1, 0)}})
    {
        for (int k = 0; k < 4; ++k)
            s.m_vCageQuads[0].m_aCorners[k].m_vTexCoords = c.aUv[k];
        f.Build({&s});
        ASSERT_EQ(rSkin.m_uiNumVertices, 4u);
        ExpectNear(rSkin.m_pVertices[0].m_vBinormal, c.vBinormal);
    }

    s.m_vCageQuads.clear();
    Square(s);
    f.SetLevel(1);
    f.Build({&s});
    ASSERT_EQ(rSkin.m_uiNumVertices, 9u);
    EXPECT_EQ(rSkin.m_uiNumIndices, 24u);
    bool bCentre = false;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        if (std::fabs(rSkin.m_pVertices[i].m_vPosition.x - 0.5f) < 1e-6f &&
            std::fabs(rSkin.m_pVertices[i].m_vPosition.y - 0.5f) < 1e-6f)
        {
            bCentre = true;
            EXPECT_NEAR(rSkin.m_pVertices[i].m_vTexCoords.x, 0.5f, 1e-6f);
            EXPECT_NEAR(rSkin.m_pVertices[i].m_vTexCoords.y, 0.5f, 1e-6f);
        }
    EXPECT_TRUE(bCentre);
    // Boundary edges stay sharp but the corners are not pinned: each corner moves a quarter of the
    // way along both of its edges' halves, (0, 0) to (0.125, 0.125); u and v run bilinearly over the
    // quad, so the refined corner keeps the cage corner's.
    struct SCorner
    {
        EyeVec3 vCage;
        EyeVec3 vRefined;
    };
    for (const SCorner& c : {SCorner{EyeVec3(0, 0, 0), EyeVec3(0.125f, 0.125f, 0)},
                             SCorner{EyeVec3(1, 1, 0), EyeVec3(0.875f, 0.875f, 0)}})
    {
        bool bRefined = false;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const SSkinVertex& r = rSkin.m_pVertices[i];
            EXPECT_GT((r.m_vPosition - c.vCage).Length(), 0.1f) << i;
            if ((r.m_vPosition - c.vRefined).Length() < 1e-6f)
            {
                bRefined = true;
                EXPECT_NEAR(r.m_vTexCoords.x, c.vCage.x, 1e-6f);
                EXPECT_NEAR(r.m_vTexCoords.y, c.vCage.y, 1e-6f);
            }
        }
        EXPECT_TRUE(bRefined) << c.vRefined.x;
    }
    EXPECT_TRUE(f.Messages().empty());
}

// Each kind of bad control mesh raises its message and 91, marks only the failing quad's source and
// gives every source its unrefined quads; a refinement that fails on a sound mesh raises 92 instead,
// marks nothing and hands out the unrefined quads as well.
TEST(CageBuild, EveryValidationFailureFallsBackToTheUnrefinedQuads)
{
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    const EyeVec3 A(0, 0, 0), B(1, 0, 0), C(1, 1, 0), D(0, 1, 0), E(2, 0, 0), F(2, 1, 0), G(1, 0, 1);
    struct SCase
    {
        const char* szName;
        std::vector<std::array<EyeVec3, 4>> vBad;
        int32_t nMessage;
        // Where the failure is drawn: the corner joined to itself, else the rejected quad's centre.
        EyeVec3 vErrorPoint;
        // Failures of the refinement itself (the mesh passed its checks).
        int nAllocationFailures = 0;
    };
    const std::vector<SCase> vCases = {
        // Two corners of one quad weld into one point (a quad of no area).
        {"self edge",
         {{EyeVec3(1, 0, 0), EyeVec3(2, 0, 0), EyeVec3(2, 0.000001f, 0), EyeVec3(1, 1, 0)}},
         88,
         EyeVec3(2, 0, 0)},
        // The neighbour on the right edge is flipped: edge B-C runs the same way twice.
        {"flipped", {{B, C, F, E}}, 90, EyeVec3(1.5f, 0.5f, 0)},
        // A third quad on edge B-C, which the good quad and a proper neighbour already share.
        {"non-manifold", {{C, B, E, F}, {B, C, G * 1.0f + EyeVec3(0, 1, 0), G}}, 89, EyeVec3(1, 0.5f, 0.5f)},
        // A corner that is no number has no point.
        {"not a number", {{B, E, F, EyeVec3(fNan, 1, 0)}}, 87, (B + E + F) / 3.0f},
        // A sound neighbour, but writing the refined surface fails: the build reports an internal error
        // and hands out the unrefined quads, without marking anything.
        {"refinement failed", {{B, E, F, C}}, 92, EyeVec3(), 1},
    };
    for (const SCase& c : vCases)
    {
        SCageBuildFixture f;
        f.SetLevel(2);
        CQuadSource good, bad;
        good.Add({A, B, C, D});
        for (const std::array<EyeVec3, 4>& a : c.vBad)
            bad.Add({a[0], a[1], a[2], a[3]});
        bad.m_nFailures = c.nAllocationFailures;
        f.Build({&good, &bad});
        const std::multiset<int32_t> setIds = f.Messages();
        const bool bInternal = c.nMessage == 92;
        EXPECT_GE(setIds.count(c.nMessage), 1u) << c.szName;
        EXPECT_EQ(setIds.count(91), bInternal ? 0u : 1u) << c.szName;
        EXPECT_EQ(setIds.count(92), bInternal ? 1u : 0u) << c.szName;
        EXPECT_EQ(bad.m_bMarked, !bInternal) << c.szName;
        EXPECT_FALSE(good.m_bMarked) << c.szName;
        EXPECT_EQ(f.cCage.m_bErrorPointSet, !bInternal) << c.szName;
        EXPECT_EQ(f.cCage.m_nOffendingQuad, bInternal ? -1 : 4 * static_cast<int32_t>(c.vBad.size()))
            << c.szName;
        EXPECT_EQ(bad.m_nFailures, 0) << c.szName;
        if (!bInternal)
            ExpectNear(f.cCage.m_vErrorPoint, c.vErrorPoint);
        // Unrefined: the good quad's four corners as they were.
        ASSERT_EQ(good.m_sLod0.m_cLip.m_uiNumVertices, 4u) << c.szName;
        ExpectNear(good.m_sLod0.m_cLip.m_pVertices[2].m_vPosition, C);
        const uint32_t uiBadQuads = c.nMessage == 87 ? 0u : static_cast<uint32_t>(c.vBad.size());
        EXPECT_EQ(bad.m_sLod0.m_cLip.m_uiNumIndices, 6u * uiBadQuads) << c.szName;
    }
}

// The sources take one order whatever order they registered in, also when a corner is not a number
// (it sorts after every number): every registration order of three sources, one with a NaN corner,
// gives the same sources' order, control mesh, failing quad and skins.
TEST(CageBuild, SourcesWithANanCornerTakeOneOrderWhateverTheRegistration)
{
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    CQuadSource aSources[3];
    aSources[0].Add({EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(1, 1, 0), EyeVec3(0, 1, 0)});
    aSources[1].Add({EyeVec3(fNan, 0, 0), EyeVec3(2, 0, 0), EyeVec3(2, 1, 0), EyeVec3(1, 1, 0)});
    aSources[2].Add({EyeVec3(2, 0, 0), EyeVec3(3, 0, 0), EyeVec3(3, 1, 0), EyeVec3(2, 1, 0)});
    struct SResult
    {
        std::vector<CNode*> vOrder;
        std::vector<int32_t> vQuadCorners;
        int32_t nOffendingQuad = 0;
        std::vector<uint32_t> vIndexCounts;
        bool operator==(const SResult&) const = default;
    };
    std::vector<SResult> vResults;
    std::array<int, 3> aOrder = {0, 1, 2};
    do
    {
        SCageBuildFixture f;
        f.SetLevel(1);
        f.Build({&aSources[aOrder[0]], &aSources[aOrder[1]], &aSources[aOrder[2]]});
        EXPECT_GE(f.Messages().count(87), 1u);
        SResult r;
        for (const SCageSource& rSource : f.cCage.m_vSources)
            r.vOrder.push_back(rSource.m_pNode);
        r.vQuadCorners = f.cCage.m_vQuadCorners;
        r.nOffendingQuad = f.cCage.m_nOffendingQuad;
        for (const CQuadSource& rSource : aSources)
            r.vIndexCounts.push_back(rSource.m_sLod0.m_cLip.m_uiNumIndices);
        vResults.push_back(r);
    } while (std::next_permutation(aOrder.begin(), aOrder.end()));
    ASSERT_EQ(vResults.size(), 6u);
    EXPECT_EQ(vResults[0].vOrder, (std::vector<CNode*>{&aSources[0], &aSources[2], &aSources[1]}));
    for (size_t i = 1; i < vResults.size(); ++i)
        EXPECT_TRUE(vResults[i] == vResults[0]) << "registration order " << i;
}

// A cage whose sources list no quad it may use (only unused ones, or none) builds nothing at every
// level: no message, no error point, empty skins for the sources.
TEST(CageBuild, AnEmptyCageBuildsNothingAndRaisesNothing)
{
    for (const bool bUnusedQuads : {true, false})
        for (int32_t nLevel : {0, 1, 3})
        {
            SCOPED_TRACE(testing::Message()
                         << (bUnusedQuads ? "unused quads" : "no quads") << ", level " << nLevel);
            SCageBuildFixture f;
            f.SetLevel(nLevel);
            CQuadSource s;
            if (bUnusedQuads)
                for (const float x : {0.0f, 1.0f})
                    s.Add({EyeVec3(x, 0, 0), EyeVec3(x + 1, 0, 0), EyeVec3(x + 1, 1, 0), EyeVec3(x, 1, 0)})
                        .m_aFlags[0] = 0;
            f.Build({&s});
            EXPECT_TRUE(f.Messages().empty()) << *f.Messages().begin();
            EXPECT_FALSE(f.cCage.m_bErrorPointSet);
            EXPECT_EQ(f.cCage.m_nOffendingQuad, -1);
            EXPECT_TRUE(f.cCage.m_vQuadCorners.empty());
            EXPECT_EQ(s.m_sLod0.m_cLip.m_uiNumIndices, 0u);
            EXPECT_EQ(s.m_sLod0.m_cSurface.m_uiNumIndices, 0u);
        }
}

// Levels 0 to 3 of a closed cube give exactly OpenSubdiv's own vertex and face counts, and a level
// the generator's memory cannot hold is lowered to one it can.
TEST(CageBuild, RefinementCountsMatchOpenSubdivAndTheBudgetBoundsTheLevel)
{
    const EyeVec3 P[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int aFaces[24] = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
    using namespace OpenSubdiv;
    for (int32_t nLevel = 0; nLevel <= 3; ++nLevel)
    {
        SCageBuildFixture f;
        f.SetLevel(nLevel);
        CQuadSource s;
        for (int q = 0; q < 6; ++q)
            s.Add({P[aFaces[4 * q]], P[aFaces[4 * q + 1]], P[aFaces[4 * q + 2]], P[aFaces[4 * q + 3]]});
        f.Build({&s});
        EXPECT_TRUE(f.Messages().empty());

        std::vector<int> vCounts(6, 4);
        Far::TopologyDescriptor sDescriptor;
        sDescriptor.numVertices = 8;
        sDescriptor.numFaces = 6;
        sDescriptor.numVertsPerFace = vCounts.data();
        sDescriptor.vertIndicesPerFace = aFaces;
        Sdc::Options sOptions;
        sOptions.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
        using TFactory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
        std::unique_ptr<Far::TopologyRefiner> pRefiner(
            TFactory::Create(sDescriptor, TFactory::Options(Sdc::SCHEME_CATMARK, sOptions)));
        pRefiner->RefineUniform(Far::TopologyRefiner::UniformOptions(nLevel));
        const Far::TopologyLevel& rLevel = pRefiner->GetLevel(nLevel);
        const CSkin& rSkin = s.m_sLod0.m_cLip;
        // u, v follow x, y, so every refined point welds into one vertex.
        EXPECT_EQ(rSkin.m_uiNumVertices, static_cast<uint32_t>(rLevel.GetNumVertices())) << nLevel;
        EXPECT_EQ(rSkin.m_uiNumIndices, 6u * static_cast<uint32_t>(rLevel.GetNumFaces())) << nLevel;
        // The smooth cube shrinks inside its cage: at level 3 no point stays at a cage corner.
        for (uint32_t i = 0; nLevel == 3 && i < rSkin.m_uiNumVertices; ++i)
            EXPECT_GT((rSkin.m_pVertices[i].m_vPosition - EyeVec3(0, 0, 0)).Length(), 0.1f);

        // And the points are OpenSubdiv's own: each skin vertex is one of the refined points and each
        // refined point is a skin vertex.
        struct SPoint
        {
            EyeVec3 v;
            void Clear(void* = nullptr) { v = EyeVec3(); }
            void AddWithWeight(const SPoint& r, float w) { v += r.v * w; }
        };
        std::vector<SPoint> vPoints(P, P + 8);
        for (int32_t k = 1; k <= nLevel; ++k)
        {
            std::vector<SPoint> vNext(static_cast<size_t>(pRefiner->GetLevel(k).GetNumVertices()));
            SPoint* pNext = vNext.data();
            Far::PrimvarRefiner(*pRefiner).Interpolate(k, vPoints.data(), pNext);
            vPoints.swap(vNext);
        }
        auto Nearest = [](const EyeVec3& v, auto begin, auto end, auto position)
        {
            float fNearest = std::numeric_limits<float>::max();
            for (auto it = begin; it != end; ++it)
                fNearest = std::min(fNearest, (position(*it) - v).Length());
            return fNearest;
        };
        const SSkinVertex* pVertices = rSkin.m_pVertices;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            EXPECT_LT(Nearest(pVertices[i].m_vPosition, vPoints.begin(), vPoints.end(),
                              [](const SPoint& r) { return r.v; }),
                      1e-5f)
                << nLevel << " vertex " << i;
        for (const SPoint& r : vPoints)
            EXPECT_LT(Nearest(r.v, pVertices, pVertices + rSkin.m_uiNumVertices,
                              [](const SSkinVertex& rVertex) { return rVertex.m_vPosition; }),
                      1e-5f)
                << nLevel;

        if (nLevel == 3)
        {
            // Room for 6 x 4 faces (level 1) but not for 6 x 16. The warning is printed once while the
            // same level stays bounded, again for another level and after a pass that was not bounded.
            CPrintCapture cCapture;
            const char* szWarning = "\"Subdivision:Level\" 12 would take more memory";
            auto Warnings = [&cCapture](const char* szText)
            {
                int nCount = 0;
                for (size_t i = cCapture.m_strText.find(szText); i != std::string::npos;
                     i = cCapture.m_strText.find(szText, i + 1))
                    ++nCount;
                return nCount;
            };
            auto BuildWithin = [&](int32_t nBuildLevel, size_t uiLimit)
            {
                f.pGenerator->m_sComputeBudget.Reset();
                f.pGenerator->m_sComputeBudget.m_uiLimit = uiLimit;
                f.SetLevel(nBuildLevel);
                f.Build({&s});
            };
            const size_t uiLevelOne = 6 * 8 * 1536;
            BuildWithin(12, uiLevelOne);
            EXPECT_EQ(rSkin.m_uiNumIndices, 6u * 24u);
            EXPECT_FALSE(f.pGenerator->m_sComputeBudget.WasExceeded());
            EXPECT_EQ(Warnings(szWarning), 1);
            BuildWithin(12, uiLevelOne);
            EXPECT_EQ(rSkin.m_uiNumIndices, 6u * 24u);
            EXPECT_EQ(Warnings(szWarning), 1);
            BuildWithin(11, uiLevelOne);
            EXPECT_EQ(Warnings("\"Subdivision:Level\" 11 would take more memory"), 1);
            BuildWithin(1, uiLevelOne);
            BuildWithin(12, uiLevelOne);
            EXPECT_EQ(Warnings(szWarning), 2);
        }
    }
}

// The same sources, registered in another order and built on one thread or eight, give the same skins
// word for word.
TEST(CageBuild, SameSkinsAtOneAndEightThreads)
{
    // A 130 x 130 grid of points (enough for the parallel loops), in four sources of strips.
    const int n = 129;
    std::vector<CQuadSource> vSources(4);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            auto Z = [](int a, int b)
            { return 0.1f * std::sin(0.3f * float(a)) * std::cos(0.2f * float(b)); };
            SCageSourceQuad& r = vSources[static_cast<size_t>(j * 4 / n)].Add(
                {EyeVec3(float(i), float(j), Z(i, j)), EyeVec3(float(i + 1), float(j), Z(i + 1, j)),
                 EyeVec3(float(i + 1), float(j + 1), Z(i + 1, j + 1)),
                 EyeVec3(float(i), float(j + 1), Z(i, j + 1))});
            for (SCageSourceCorner& rCorner : r.m_aCorners)
                rCorner.m_fZero = 1.0f;
        }
    std::vector<std::vector<SSkinVertex>> avRuns[2];
    std::vector<std::vector<uint32_t>> avIndexRuns[2];
    const int nThreads = omp_get_max_threads();
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        omp_set_num_threads(nRun == 0 ? 1 : 8);
        SCageBuildFixture f;
        f.SetLevel(1);
        f.cCage.m_aDerivedValues[CCageNode::eSubdivisionRelax].SetFloat(0.25f);
        if (nRun == 0)
            f.Build({&vSources[0], &vSources[1], &vSources[2], &vSources[3]});
        else
            f.Build({&vSources[3], &vSources[1], &vSources[0], &vSources[2]});
        for (CQuadSource& r : vSources)
        {
            const CSkin& rSkin = r.m_sLod0.m_cLip;
            avRuns[nRun].emplace_back(rSkin.m_pVertices, rSkin.m_pVertices + rSkin.m_uiNumVertices);
            avIndexRuns[nRun].emplace_back(rSkin.m_pIndices, rSkin.m_pIndices + rSkin.m_uiNumIndices);
        }
    }
    omp_set_num_threads(nThreads);
    for (size_t k = 0; k < 4; ++k)
    {
        ASSERT_EQ(avRuns[0][k].size(), avRuns[1][k].size());
        ASSERT_GT(avRuns[0][k].size(), 0u);
        EXPECT_EQ(
            std::memcmp(avRuns[0][k].data(), avRuns[1][k].data(), avRuns[0][k].size() * sizeof(SSkinVertex)),
            0)
            << k;
        EXPECT_GT(avIndexRuns[0][k].size(), 0u);
        EXPECT_TRUE(avIndexRuns[0][k] == avIndexRuns[1][k]) << k;
    }
}

// A SubD trunk on the Tree node's root cage: its skin is the cage's surface at the Tree's level, at
// every level of detail, and a cap on it feeds the same cage.
TEST(CageModel, SubdTrunkAndCapGetTheRefinedSurfaceAtEveryLevelOfDetail)
{
    SBranchModel tree;
    SBranchModel::SetInt(tree.pTrunks, "Skin:Type", 1);
    // Untapered, so that the trunk ends in a ring a cap can close.
    tree.SetProfilePreset(tree.pTrunks, "Skin:Radius:Absolute", 1);
    CGenerator* pCaps = tree.AddGeneratorOf<CCapNode>(tree.pTrunks, "Caps");
    // One cap per branch end.
    SBranchModel::SetInt(pCaps, "Generation:Shared:Extend parent", 1);
    CGenerator* pRoot = tree.model.FindTreeGenerator();
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    uint32_t auiFaces[2] = {0, 0};
    int nShownLevels = 0;
    for (int32_t nLevel : {0, 2})
    {
        SBranchModel::SetInt(pRoot, "Subdivision:Level", nLevel);
        ASSERT_TRUE(tree.Compute());
        tree.model.ComputeLods();
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pTrunk->m_pSubD, nullptr);
        CCageNode* pCage = dynamic_cast<CCageNode*>(tree.model.m_pRootNode->GetCageNode());
        ASSERT_NE(pCage, nullptr);
        size_t nTrunkQuads = 0;
        for (size_t q = 0; q < pCage->m_vQuadRecords.size(); ++q)
            nTrunkQuads += pCage->m_vQuadRecords[q]->m_pSource == pTrunk ? 1u : 0u;
        ASSERT_GT(nTrunkQuads, 0u);
        ASSERT_LT(nTrunkQuads, pCage->m_vQuadRecords.size()) << "the cap feeds the cage too";
        const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        // Two triangles per face, four faces per face and level.
        EXPECT_EQ(rSkin.m_uiNumIndices, 6u * nTrunkQuads * (nLevel == 0 ? 1u : 16u)) << nLevel;
        auiFaces[nLevel == 0 ? 0 : 1] = rSkin.m_uiNumIndices;
        for (int32_t nLod = 1; nLod < 3; ++nLod)
        {
            const SBranchLodData* pLevel = pTrunk->GetLodRecord(nLod);
            ASSERT_NE(pLevel, nullptr);
            if ((pLevel->m_uFlags & 1u) != 0)
                continue;
            ++nShownLevels;
            EXPECT_EQ(pLevel->m_cSkin0.m_uiNumVertices, rSkin.m_uiNumVertices) << nLod;
            EXPECT_EQ(pLevel->m_cSkin0.m_uiNumIndices, rSkin.m_uiNumIndices) << nLod;
        }
        ASSERT_FALSE(pCaps->GetNodes().empty());
        CCapNode* pCap = static_cast<CCapNode*>(pCaps->GetNodes()[0]);
        EXPECT_GT(pCap->m_sLod0.m_cLip.m_uiNumVertices + pCap->m_sLod0.m_cSurface.m_uiNumVertices, 0u);
        int nCapLevels = 0;
        for (int32_t nLod = 1; nLod < 3; ++nLod)
            if (SCapLod* pLevel = pCap->GetLevel(nLod); pLevel != nullptr && !pLevel->IsEmpty())
            {
                ++nCapLevels;
                EXPECT_EQ(pLevel->m_cSurface.m_uiNumVertices, pCap->m_sLod0.m_cSurface.m_uiNumVertices);
            }
        EXPECT_GT(nCapLevels, 0) << "the cap's levels of detail carry its surface too, level " << nLevel;
    }
    EXPECT_EQ(auiFaces[1], 16u * auiFaces[0]);
    EXPECT_GT(nShownLevels, 0);
}

// The OBJ and FBX exports carry the refined surface: an independent reader finds every triangle the
// cage wrote into the trunk's skin.
TEST(CageModel, ObjAndFbxExportsCarryTheRefinedSkin)
{
    SBranchModel tree;
    SBranchModel::SetInt(tree.pTrunks, "Skin:Type", 1);
    tree.SetProfilePreset(tree.pTrunks, "Skin:Radius:Absolute", 1);
    SBranchModel::SetInt(tree.model.FindTreeGenerator(), "Subdivision:Level", 2);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    CCageNode* pCage = dynamic_cast<CCageNode*>(tree.model.m_pRootNode->GetCageNode());
    ASSERT_NE(pCage, nullptr);
    ASSERT_NE(pCage->m_pRefinement, nullptr) << "the cage refined";
    const uint32_t uiTriangles = pTrunk->m_sLod0.m_cSkin0.GetTriangleCount();
    EXPECT_EQ(uiTriangles, 32u * static_cast<uint32_t>(pCage->GetCageSize()));
    QTemporaryDir cFolder;
    for (const char* szFile : {"cage.obj", "cage.fbx"})
    {
        const QString strFile = cFolder.filePath(szFile);
        TAtlasAdjustments mapAdjustments;
        ASSERT_TRUE(
            CExportManager::Instance()->ExportTree(&tree.model, SExportOptions(), strFile, mapAdjustments))
            << szFile;
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(strFile.toStdString(), aiProcess_Triangulate);
        ASSERT_NE(pScene, nullptr) << szFile << ": " << cImporter.GetErrorString();
        unsigned uiRead = 0;
        for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
            uiRead += pScene->mMeshes[i]->mNumFaces;
        EXPECT_EQ(uiRead, uiTriangles) << szFile;
    }
}

namespace
{
// The boundary edges (edges of one face) of the finest level of a cage's refinement, as pairs of
// positions.
std::vector<std::pair<EyeVec3, EyeVec3>> RefinedBoundary(const CCageNode& rCage)
{
    std::vector<std::pair<EyeVec3, EyeVec3>> vEdges;
    if (rCage.m_pRefinement == nullptr || rCage.m_pRefinement->m_pTopology == nullptr ||
        rCage.m_pRefinement->m_pTopology->m_pRefiner == nullptr)
        return vEdges;
    const OpenSubdiv::Far::TopologyRefiner& rRefiner = *rCage.m_pRefinement->m_pTopology->m_pRefiner;
    const int nLast = rRefiner.GetMaxLevel();
    size_t nFirst = 0;
    for (int l = 0; l < nLast; ++l)
        nFirst += static_cast<size_t>(rRefiner.GetLevel(l).GetNumVertices());
    const std::vector<float>& P = rCage.m_pRefinement->m_vPositions;
    auto Point = [&](int v)
    {
        const size_t i = 3 * (nFirst + static_cast<size_t>(v));
        return EyeVec3(P[i], P[i + 1], P[i + 2]);
    };
    const OpenSubdiv::Far::TopologyLevel& rLevel = rRefiner.GetLevel(nLast);
    std::map<std::pair<int, int>, int> mUses;
    for (int f = 0; f < rLevel.GetNumFaces(); ++f)
    {
        const OpenSubdiv::Far::ConstIndexArray v = rLevel.GetFaceVertices(f);
        for (int k = 0; k < v.size(); ++k)
            ++mUses[std::minmax(v[k], v[(k + 1) % v.size()])];
    }
    for (const auto& [rEdge, nUses] : mUses)
        if (nUses == 1)
            vEdges.emplace_back(Point(rEdge.first), Point(rEdge.second));
    return vEdges;
}
} // namespace

// SubD arms on a SubD stem, of either attachment kind: the stem's quads under an arm give way to the
// arm's faces, which close the opening, so the refined surface is open only at the stem's two ends
// and at the arms' tips (no caps). The stem's skin has relief, which the cage adds after relaxation.
TEST(CageModel, SubdArmsCloseTheirOpeningsInTheStem)
{
    for (int32_t nType : {1, 2})
    {
        SCOPED_TRACE(nType);
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", nType);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        tree.SetProfilePreset(tree.pTrunks, "Skin:Radius:Absolute", 1);
        CGenerator* pArms = tree.AddBranches(tree.pTrunks, 2, "Arms");
        SBranchModel::SetInt(pArms, "Skin:Type", nType);
        SBranchModel::SetCurve(pArms, "Spine:Length:Absolute", 2.0f);
        SBranchModel::SetCurve(pArms, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pArms, "Skin:Radius:Absolute", 0.4f);
        SBranchModel::SetCurve(pArms, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::SetInt(tree.model.FindTreeGenerator(), "Subdivision:Level", 1);
        ASSERT_TRUE(tree.Compute());
        CCageNode* pCage = dynamic_cast<CCageNode*>(tree.model.m_pRootNode->GetCageNode());
        ASSERT_NE(pCage, nullptr);
        ASSERT_NE(tree.Trunk(), nullptr);
        // The open ends: a point and a radius each.
        std::vector<std::pair<EyeVec3, float>> vEnds;
        auto AddEnd = [&](const SSpinePoint& r) { vEnds.emplace_back(r.m_vPosition, r.m_fRadius); };
        ASSERT_GE(tree.Trunk()->m_sLod0.m_vSpine.size(), 2u);
        AddEnd(tree.Trunk()->m_sLod0.m_vSpine.front());
        AddEnd(tree.Trunk()->m_sLod0.m_vSpine.back());
        int nArms = 0;
        for (CBranchNode* pArm : SBranchModel::Nodes(pArms))
        {
            if (pArm->m_pSubD == nullptr || !pArm->m_pSubD->m_bAttached)
                continue;
            ++nArms;
            ASSERT_FALSE(pArm->m_sLod0.m_vSpine.empty());
            AddEnd(pArm->m_sLod0.m_vSpine.back());
        }
        ASSERT_EQ(nArms, 2);
        const std::vector<std::pair<EyeVec3, EyeVec3>> vBoundary = RefinedBoundary(*pCage);
        ASSERT_FALSE(vBoundary.empty()) << "the ends stay open";
        int nStray = 0;
        for (const auto& [a, b] : vBoundary)
        {
            const EyeVec3 m = (a + b) * 0.5f;
            bool bAtAnEnd = false;
            for (const auto& [vEnd, fRadius] : vEnds)
                bAtAnEnd = bAtAnEnd || (m - vEnd).Length() <= 1.5f * fRadius;
            nStray += bAtAnEnd ? 0 : 1;
        }
        EXPECT_EQ(nStray, 0) << "of " << vBoundary.size() << " boundary edges";
    }
}

// A branch under a cage starts as it would on the cage's parent: a trunk with start angle 0.5 under
// a Cage generator stands up from the ground like the trunk beside it on the Tree node.
TEST(CageModel, TrunkUnderACageStandsLikeOneOnTheTree)
{
    SBranchModel tree;
    CGenerator* pCage = tree.AddGeneratorOf<CCageNode>(tree.model.FindTreeGenerator(), "Cage");
    CGenerator* pStems = tree.AddBranches(pCage, 1, "Stem");
    for (CGenerator* p : {tree.pTrunks, pStems})
    {
        SBranchModel::SetCurve(p, "Spine:Orientation:Start angle", 0.5f);
        SBranchModel::SetCurve(p, "Spine:Length:Absolute", 5.0f);
        SBranchModel::SetCurve(p, "Spine:Length:+ % of parent", 0.0f);
    }
    ASSERT_TRUE(tree.Compute());
    auto Direction = [](CGenerator* p)
    {
        const std::vector<CBranchNode*> vNodes = SBranchModel::Nodes(p);
        if (vNodes.empty() || vNodes[0]->m_sLod0.m_vSpine.size() < 2)
            return EyeVec3();
        const std::vector<SSpinePoint>& v = vNodes[0]->m_sLod0.m_vSpine;
        return (v.back().m_vPosition - v.front().m_vPosition).Normalized();
    };
    const EyeVec3 vTrunk = Direction(tree.pTrunks);
    const EyeVec3 vStem = Direction(pStems);
    EXPECT_GT(vTrunk.z, 0.99f);
    ExpectNear(vStem, vTrunk, 1e-4f);
}

// A cage built again after its sources changed gives the skins a cage that never built before gives,
// word for word, whether the change keeps the refined layout (points moved, values changed at every
// corner of a point) or not (values that split a point, a quad more, another level).
TEST(CageBuild, ARebuildAfterAChangeMatchesAFreshBuild)
{
    // A 3 x 3 grid of quads, u and v along x and y.
    auto Grid = [](CQuadSource& r)
    {
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                r.Add({EyeVec3(float(i), float(j), 0), EyeVec3(float(i + 1), float(j), 0),
                       EyeVec3(float(i + 1), float(j + 1), 0), EyeVec3(float(i), float(j + 1), 0)});
    };
    // Every corner at (1, 1) of the grid.
    auto AtCentre = [](CQuadSource& r, const std::function<void(SCageSourceCorner&)>& fnEdit)
    {
        for (SCageSourceQuad& rQuad : r.m_vCageQuads)
            for (SCageSourceCorner& rCorner : rQuad.m_aCorners)
                if (rCorner.m_vPosition.x == 1.0f && rCorner.m_vPosition.y == 1.0f)
                    fnEdit(rCorner);
    };
    struct SChange
    {
        const char* pName;
        std::function<void(CQuadSource&)> fnEdit;
        int32_t nLevel;
    };
    const SChange aChanges[] = {
        {"points moved",
         [&](CQuadSource& r) { AtCentre(r, [](SCageSourceCorner& c) { c.m_vPosition.z = 0.5f; }); }, 2},
        {"values of a point changed",
         [&](CQuadSource& r)
         { AtCentre(r, [](SCageSourceCorner& c) { c.m_vTexCoords = EyeVec2(0.3f, 0.7f); }); },
         2},
        {"values that split a point",
         [](CQuadSource& r) { r.m_vCageQuads[0].m_aCorners[2].m_vTexCoords.x = 0.9f; }, 2},
        {"a quad more",
         [](CQuadSource& r) {
             r.Add({EyeVec3(3, 0, 0), EyeVec3(4, 0, 0), EyeVec3(4, 1, 0), EyeVec3(3, 1, 0)});
         },
         2},
        {"another level", [](CQuadSource&) {}, 1},
    };
    for (const SChange& c : aChanges)
    {
        CQuadSource sRebuilt, sFresh;
        Grid(sRebuilt);
        Grid(sFresh);
        SCageBuildFixture fRebuilt;
        fRebuilt.SetLevel(2);
        fRebuilt.Build({&sRebuilt});
        ASSERT_GT(sRebuilt.m_sLod0.m_cLip.m_uiNumVertices, 0u) << c.pName;
        c.fnEdit(sRebuilt);
        c.fnEdit(sFresh);
        fRebuilt.SetLevel(c.nLevel);
        fRebuilt.Build({&sRebuilt});
        SCageBuildFixture fFresh;
        fFresh.SetLevel(c.nLevel);
        fFresh.Build({&sFresh});
        EXPECT_TRUE(fRebuilt.Messages().empty()) << c.pName;

        const CSkin& rA = sRebuilt.m_sLod0.m_cLip;
        const CSkin& rB = sFresh.m_sLod0.m_cLip;
        ASSERT_EQ(rA.m_uiNumVertices, rB.m_uiNumVertices) << c.pName;
        ASSERT_EQ(rA.m_uiNumIndices, rB.m_uiNumIndices) << c.pName;
        EXPECT_EQ(std::memcmp(rA.m_pVertices, rB.m_pVertices, rA.m_uiNumVertices * sizeof(SSkinVertex)), 0)
            << c.pName;
        EXPECT_EQ(std::memcmp(rA.m_pIndices, rB.m_pIndices, rA.m_uiNumIndices * sizeof(uint32_t)), 0)
            << c.pName;
    }
}

// In the per-corner wind modes the wind value a corner writes tells its vertex apart (values under 0.1
// and beyond the source's wind levels write 0); other modes leave wind out of the weld. Two unit quads
// side by side, each with one wind value on all its corners: 6 points unrefined, 15 at level 1, and 2
// and 3 more where the shared edge splits.
TEST(CageBuild, PerCornerWindValuesSplitTheSharedEdgeOnlyWhereTheyDiffer)
{
    class CWindSource : public CQuadSource
    {
      public:
        int32_t GetWindLevel() override { return 1; }
    };
    struct SCase
    {
        int nMode;
        float fLeft;
        float fRight;
        bool bSplit;
    };
    const SCase aCases[] = {
        {c_nWindModeSdk, 0.5f, 0.7f, true},   {c_nWindModeVfx, 0.5f, 0.7f, true},
        {c_nWindModeSdk, 0.05f, 0.0f, false}, {c_nWindModeSdk, 0.5f, 0.5f, false},
        {c_nWindModeOff, 0.5f, 0.7f, false},  {c_nWindModeLumberyard, 0.5f, 0.7f, false},
    };
    for (const SCase& c : aCases)
        for (int32_t nLevel : {0, 1})
        {
            SCageBuildFixture f;
            f.tree.model.m_sWindState.m_nMode = c.nMode;
            CWindSource s;
            for (SCageSourceCorner& r :
                 s.Add({EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(1, 1, 0), EyeVec3(0, 1, 0)}).m_aCorners)
                r.m_afWind[0] = c.fLeft;
            for (SCageSourceCorner& r :
                 s.Add({EyeVec3(1, 0, 0), EyeVec3(2, 0, 0), EyeVec3(2, 1, 0), EyeVec3(1, 1, 0)}).m_aCorners)
                r.m_afWind[0] = c.fRight;
            f.SetLevel(nLevel);
            f.Build({&s});
            const uint32_t uiWhole = nLevel == 0 ? 6u : 15u;
            const uint32_t uiSeam = nLevel == 0 ? 2u : 3u;
            EXPECT_EQ(s.m_sLod0.m_cLip.m_uiNumVertices, uiWhole + (c.bSplit ? uiSeam : 0u))
                << "mode " << c.nMode << ", " << c.fLeft << " beside " << c.fRight << ", level " << nLevel;
        }
}

// Every output of a surface large enough for the parallel paths is the same, word for word, on 1 and 8
// threads, on a fresh cage and on one that keeps its refined layout: two sources (one with quads on
// both skins), seams in u, side and per-corner wind values that split some corners, quads kept.
TEST(CageBuild, EverySkinIsTheSameOnOneAndEightThreadsFreshOrRebuilt)
{
    class CWindSource : public CQuadSource
    {
      public:
        int32_t GetWindLevel() override { return 2; }
    };
    const int n = 32;
    CWindSource aSources[2];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            auto P = [](int a, int b)
            {
                const float t = 6.2831853f * float(a % n) / float(n);
                return EyeVec3(std::cos(t), std::sin(t), 0.1f * float(b) + 0.02f * std::sin(float(a * b)));
            };
            CWindSource& r = aSources[j < n / 2 ? 0 : 1];
            SCageSourceQuad& q =
                r.Add({P(i, j), P(i + 1, j), P(i + 1, j + 1), P(i, j + 1)}, i >= 3 * n / 4 ? 1 : 0);
            for (int c = 0; c < 4; ++c)
            {
                SCageSourceCorner& rCorner = q.m_aCorners[c];
                // u runs once around: the last column's right side is 1, the first's left side 0.
                rCorner.m_vTexCoords =
                    EyeVec2(float(i + (c == 1 || c == 2)) / float(n), float(j + (c >= 2)) / n);
                rCorner.m_fUnused = float((i + j) % 5);
                rCorner.m_afWind[0] = (i / 4) % 2 == 0 ? 0.5f : 0.05f;
                rCorner.m_afWind[1] = 0.25f * float(c);
            }
        }
    std::vector<uint64_t> vFirst;
    const int nThreads = omp_get_max_threads();
    for (const int nRunThreads : {1, 8})
    {
        omp_set_num_threads(nRunThreads);
        SCageBuildFixture f;
        f.tree.model.m_sWindState.m_nMode = c_nWindModeSdk;
        f.tree.model.m_bUseQuadsForSubdivision = true;
        f.SetLevel(2);
        // Fresh, then twice with the layout kept (the first writes the refinement's sums down, the
        // second replays them).
        for (const int nBuild : {0, 1, 2})
        {
            f.Build({&aSources[1], &aSources[0]});
            EXPECT_TRUE(f.Messages().empty());
            std::vector<uint64_t> vSums;
            for (CWindSource& r : aSources)
                for (const CSkin* p : {&r.m_sLod0.m_cLip, &r.m_sLod0.m_cSurface})
                {
                    EXPECT_GT(p->m_uiNumVertices, 0u);
                    EXPECT_GT(p->m_uiNumQuadIndices, 0u);
                    vSums.push_back(SkinChecksum(*p));
                }
            if (vFirst.empty())
                vFirst = vSums;
            else
                EXPECT_EQ(vSums, vFirst) << nRunThreads << " threads, build " << nBuild;
        }
    }
    omp_set_num_threads(nThreads);
}

// A rebuild checks its quads again: two quads that passed, then one turned over (the shared edge runs
// the same way twice), give the same messages as a fresh cage of the turned quads.
TEST(CageBuild, ARebuildChecksQuadsThatChangedAgain)
{
    auto Quads = [](CQuadSource& r, bool bTurned)
    {
        r.m_vCageQuads.clear();
        r.Add({EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(1, 1, 0), EyeVec3(0, 1, 0)});
        if (bTurned)
            r.Add({EyeVec3(1, 0, 0), EyeVec3(1, 1, 0), EyeVec3(2, 1, 0), EyeVec3(2, 0, 0)});
        else
            r.Add({EyeVec3(1, 0, 0), EyeVec3(2, 0, 0), EyeVec3(2, 1, 0), EyeVec3(1, 1, 0)});
    };
    CQuadSource sRebuilt, sFresh;
    SCageBuildFixture fRebuilt, fFresh;
    fRebuilt.SetLevel(1);
    fFresh.SetLevel(1);
    Quads(sRebuilt, false);
    fRebuilt.Build({&sRebuilt});
    EXPECT_TRUE(fRebuilt.Messages().empty());
    Quads(sRebuilt, true);
    fRebuilt.Build({&sRebuilt});
    Quads(sFresh, true);
    fFresh.Build({&sFresh});
    EXPECT_FALSE(fFresh.Messages().empty());
    EXPECT_EQ(fRebuilt.Messages(), fFresh.Messages());
    EXPECT_EQ(SkinChecksum(sRebuilt.m_sLod0.m_cLip), SkinChecksum(sFresh.m_sLod0.m_cLip));
}

// The refined positions of every level and the finest level's values are OpenSubdiv's primvar
// refiner's own, bit for bit, on 1 and 8 threads, fresh and with the refined layout kept as the points
// move: an open, wavy 32 x 32 grid (boundary rules) whose u jumps along one column (values
// split at a point), large enough for the parallel paths.
TEST(CageBuild, RefinedPositionsAndValuesAreThePrimvarRefinersToTheBit)
{
    const int n = 32;
    CQuadSource s;
    auto P = [](int i, int j, float fPhase)
    {
        return EyeVec3(float(i), float(j),
                       0.3f * std::sin(0.7f * float(i) + fPhase) * std::cos(0.4f * float(j)));
    };
    auto Fill = [&](float fPhase)
    {
        s.m_vCageQuads.clear();
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                SCageSourceQuad& q = s.Add(
                    {P(i, j, fPhase), P(i + 1, j, fPhase), P(i + 1, j + 1, fPhase), P(i, j + 1, fPhase)});
                for (int c = 0; c < 4; ++c)
                {
                    SCageSourceCorner& r = q.m_aCorners[c];
                    const int a = i + (c == 1 || c == 2), b = j + (c >= 2);
                    r.m_vTexCoords =
                        EyeVec2(float(a < n / 2 || (a == n / 2 && i < n / 2) ? a : a + 7) / n, float(b) / n);
                    r.m_afWind[1] = 0.01f * float((a * 7 + b * 3) % 11);
                    r.m_fUnused = float(b) / float(n);
                }
            }
    };
    using namespace OpenSubdiv;
    using SPoint = SRefinerPoint;
    const int nThreads = omp_get_max_threads();
    for (const int nRunThreads : {1, 8})
    {
        omp_set_num_threads(nRunThreads);
        SCageBuildFixture f;
        f.SetLevel(2);
        // Fresh, then the layout kept twice (the first build that keeps it writes its sums down, the
        // next replays them).
        for (const float fPhase : {0.0f, 0.5f, 1.0f})
        {
            const std::string strCase = std::to_string(nRunThreads) + " threads, " +
                                        (fPhase == 0.0f   ? "fresh"
                                         : fPhase == 0.5f ? "layout kept"
                                                          : "kept again");
            Fill(fPhase);
            const SCageTopology* pKept = f.cCage.m_pTopology.get();
            f.Build({&s});
            ASSERT_TRUE(f.Messages().empty()) << strCase;
            ASSERT_NE(f.cCage.m_pRefinement, nullptr) << strCase;
            const SCageTopology& rTopology = *f.cCage.m_pRefinement->m_pTopology;
            EXPECT_EQ(&rTopology == pKept, fPhase != 0.0f) << strCase;
            const Far::TopologyRefiner& rRefiner = *rTopology.m_pRefiner;
            const Far::PrimvarRefiner cPrimvar(rRefiner);

            std::vector<SPoint> vPoints;
            for (const EyeVec3& v : f.cCage.m_vControlPoints)
                vPoints.push_back({{v.x, v.y, v.z}});
            vPoints.resize(static_cast<size_t>(rRefiner.GetNumVerticesTotal()));
            SPoint* pFrom = vPoints.data();
            for (int L = 1; L <= 2; ++L)
            {
                SPoint* pTo = pFrom + rRefiner.GetLevel(L - 1).GetNumVertices();
                cPrimvar.Interpolate(L, pFrom, pTo);
                pFrom = pTo;
            }
            const std::vector<float>& vPositions = f.cCage.m_pRefinement->m_vPositions;
            ASSERT_EQ(vPositions.size(), 3 * vPoints.size()) << strCase;
            EXPECT_EQ(std::memcmp(vPositions.data(), vPoints.data(), vPositions.size() * sizeof(float)), 0)
                << strCase;

            // Level 0's values as the cage numbers them, from the corners of each face's control quad.
            std::vector<SCageFaceVaryingValues> vValues(static_cast<size_t>(rTopology.m_nValues));
            for (size_t k = 0; k < rTopology.m_vValueIndices.size(); ++k)
            {
                const SCageCorner& r =
                    f.cCage.m_vQuadRecords[static_cast<size_t>(rTopology.m_vFaceQuads[k / 4])]
                        ->m_aCorners[k % 4];
                float* v = vValues[static_cast<size_t>(rTopology.m_vValueIndices[k])].m_af;
                v[0] = r.m_vTexCoords.x;
                v[1] = r.m_vTexCoords.y;
                std::copy(std::begin(r.m_afWind), std::end(r.m_afWind), v + 2);
                v[6] = r.m_fSide;
            }
            for (int L = 1; L <= 2; ++L)
            {
                std::vector<SCageFaceVaryingValues> vNext(
                    static_cast<size_t>(rRefiner.GetLevel(L).GetNumFVarValues(0)));
                SCageFaceVaryingValues* pNext = vNext.data();
                cPrimvar.InterpolateFaceVarying(L, vValues.data(), pNext, 0);
                vValues.swap(vNext);
            }
            const std::vector<SCageFaceVaryingValues>& vRefined = f.cCage.m_pRefinement->m_vValues;
            ASSERT_EQ(vRefined.size(), vValues.size()) << strCase;
            EXPECT_EQ(std::memcmp(vRefined.data(), vValues.data(), vValues.size() * sizeof(vValues[0])), 0)
                << strCase;
        }
    }
    omp_set_num_threads(nThreads);
}
