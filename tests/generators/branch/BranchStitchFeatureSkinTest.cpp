// A branch on a parent that hands its children a stitch ring: the branch takes the feature skin, its
// first ring is the parent's ring (positions and normals), and the points within the parent's reach
// are pulled onto the parent's cast surface with their normals turned toward the hit normals. A
// failure while the feature skin is built (here thrown by the parent's answers) leaves no half-built
// level behind, at level 0 and above.

#include "tests/generators/branch/BranchTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <stdexcept>

using namespace BranchTest;

namespace
{
// What the stitch parents of a test answer (shared by every node of the kind; read-only while the
// model computes, apart from the counters).
struct SStitchRingAnswers
{
    bool bProvides = false;
    // The ring of every level: n vertices on a circle about m_vCentre, normals of length 2 pointing out.
    int nRing = 0;
    EyeVec3 vCentre = EyeVec3(40.0f, 50.0f, 60.0f);
    // The pull: weight 1 up to this cumulative length along the child, 0 beyond; its casts hit at
    // fHitDistance with the normal vHitNormal, or miss.
    float fWeight = 1.0f;
    float fReach = 1e9f;
    bool bHits = true;
    float fHitDistance = 0.75f;
    EyeVec3 vHitNormal = EyeVec3(0.3f, -0.9f, 0.1f);
    // A level whose ring question throws (-1 none), and whether a cast throws.
    int nThrowAtLevel = -1;
    bool bCastThrows = false;

    // The angle table of the ring (radians per ring vertex; empty: evenly around, 2 pi u). A ring of
    // the table's size takes its entries; other rings interpolate it at u.
    std::vector<float> vAngles;

    std::atomic<int> nPrepared{0};
    std::atomic<int> nCasts{0};
    std::atomic<int> nSceneBuilds{0};
    std::atomic<int> nCastsBeforeScene{0};
    std::atomic<bool> bSceneBuilt{false};
    std::mutex cSceneLock;
    std::mutex cLock;
    // The worst cast direction: |length - 1| and |direction . axis|, and |axis| - 1.
    float fWorstDirection = 0.0f;

    EyeVec3 RingPosition(int k) const
    {
        const float a = 2.0f * 3.14159265f * static_cast<float>(k) / static_cast<float>(nRing);
        return vCentre + EyeVec3(std::cos(a), std::sin(a), 0.1f * static_cast<float>(k));
    }
    float Angle(int k, float u, int n) const
    {
        const float c_fTurn = 2.0f * 3.14159265f;
        if (vAngles.empty())
            return c_fTurn * u;
        if (static_cast<size_t>(n) == vAngles.size())
            return vAngles[static_cast<size_t>(k)];
        const float x = u * static_cast<float>(vAngles.size() - 1);
        const size_t i = static_cast<size_t>(x);
        if (i + 1 >= vAngles.size())
            return c_fTurn;
        return vAngles[i] + (vAngles[i + 1] - vAngles[i]) * (x - static_cast<float>(i));
    }
    EyeVec3 RingNormal(int k) const
    {
        const float a = 2.0f * 3.14159265f * static_cast<float>(k) / static_cast<float>(nRing);
        return EyeVec3(2.0f * std::cos(a), 2.0f * std::sin(a), 0.5f);
    }
};

SStitchRingAnswers& StitchAnswers()
{
    static SStitchRingAnswers s_sAnswers;
    return s_sAnswers;
}

void ResetStitchAnswers()
{
    SStitchRingAnswers& r = StitchAnswers();
    r.bProvides = false;
    r.nRing = 0;
    r.fWeight = 1.0f;
    r.fReach = 1e9f;
    r.bHits = true;
    r.fHitDistance = 0.75f;
    r.nThrowAtLevel = -1;
    r.bCastThrows = false;
    r.vAngles.clear();
    r.nPrepared = 0;
    r.nCasts = 0;
    r.nSceneBuilds = 0;
    r.nCastsBeforeScene = 0;
    r.bSceneBuilt = false;
    r.fWorstDirection = 0.0f;
}

// A branch kind that answers the child-ring questions of a stitch parent from StitchAnswers().
class CStitchRingParent : public CBranchNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CStitchRingParent; }
    bool HasStitchSeams() const override { return StitchAnswers().bProvides; }
    void CopyStitchData(int32_t nLevel, std::vector<SSkinVertex>& rvRing) const override
    {
        const SStitchRingAnswers& r = StitchAnswers();
        if (nLevel == r.nThrowAtLevel)
            throw std::bad_alloc();
        rvRing.assign(static_cast<size_t>(r.nRing), SSkinVertex());
        for (int k = 0; k < r.nRing; ++k)
        {
            rvRing[static_cast<size_t>(k)].m_vPosition = r.RingPosition(k);
            rvRing[static_cast<size_t>(k)].m_vNormal = r.RingNormal(k);
        }
    }
    float GetStitchWeight(int32_t /*nLevel*/, int32_t k, float u, int32_t n) const override
    {
        return StitchAnswers().Angle(k, u, n);
    }
    float GetStitchFalloff(float fDistance) const override
    {
        const SStitchRingAnswers& r = StitchAnswers();
        return fDistance <= r.fReach ? r.fWeight : 0.0f;
    }
    // The scene is built once however many children ask at the same time; a cast before it is built
    // counts as a fault.
    void BuildRayCastScene() override
    {
        SStitchRingAnswers& r = StitchAnswers();
        ++r.nPrepared;
        std::lock_guard<std::mutex> cGuard(r.cSceneLock);
        if (!r.bSceneBuilt.load(std::memory_order_acquire))
        {
            ++r.nSceneBuilds;
            r.bSceneBuilt.store(true, std::memory_order_release);
        }
    }
    float ProjectOntoParent(const EyeVec3& /*vOrigin*/, const EyeVec3& vDirection, const EyeVec3& vAxis,
                            EyeVec3& rvNormal) const override
    {
        SStitchRingAnswers& r = StitchAnswers();
        if (r.bCastThrows)
            throw std::runtime_error("cast");
        ++r.nCasts;
        if (!r.bSceneBuilt.load(std::memory_order_acquire))
            ++r.nCastsBeforeScene;
        {
            std::lock_guard<std::mutex> cGuard(r.cLock);
            r.fWorstDirection = std::max({r.fWorstDirection, std::fabs(vDirection.Length() - 1.0f),
                                          std::fabs(vDirection.Dot(vAxis)), std::fabs(vAxis.Length() - 1.0f)});
        }
        if (!r.bHits)
            return -1.0f;
        rvNormal = r.vHitNormal;
        return r.fHitDistance;
    }
};

// A trunk of the stitch-parent kind with one limb on it.
struct SStitchedLimb : TKindModel<CBranchNode>
{
    SStitchedLimb()
    {
        ResetStitchAnswers();
        pTrunks = AddGeneratorOf<CStitchRingParent>(model.FindTreeGenerator(), "Stitch trunk");
        SetCurve(pTrunks, "Generation:Frequency", 1.0f);
        SetCurve(pTrunks, "Spine:Orientation:Start angle", 0.5f);
        SetCurve(pTrunks, "Spine:Length:+ % of parent", 0.0f);
        SetCurve(pTrunks, "Spine:Length:Absolute", 6.0f);
        SetCurve(pTrunks, "Skin:Radius:Absolute", 1.0f);
        SetCurve(pTrunks, "Skin:Radius:+ % of parent", 0.0f);
        FixSeedsFrom(pTrunks, 1234);
        pLimbs = AddKindGenerator(pTrunks, 1, "Limbs");
        FixSeedsFrom(pLimbs, 4321);
        SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SetCurve(pLimbs, "Skin:Radius:Absolute", 0.3f);
        SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        for (const char* szRow : {"Displacement:Amount", "Displacement:Fine:Amount", "Displacement:Flares:Radius"})
            SetCurve(pLimbs, szRow, 0.0f);
    }
    CBranchNode* Limb() const
    {
        const std::vector<CNode*>& vNodes = pLimbs->GetNodes();
        return vNodes.empty() ? nullptr : static_cast<CBranchNode*>(vNodes.front());
    }
    CGenerator* pLimbs = nullptr;
};

EyeVec3 RingCentre(const CSkin& rSkin, uint32_t i)
{
    const SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
    return EyeVec3(rExtra.m_afGeneratorData0[0], rExtra.m_afGeneratorData0[1], rExtra.m_afGeneratorData0[2]);
}

EyeVec3 Unit(EyeVec3 v)
{
    v.Normalize();
    return v;
}

// The limb's rings as built without a stitch ring (the parent has stitch seams with bSeams, which
// turns the limb's start frame, but hands over no ring): positions and first ring size.
struct SRegularLimb
{
    std::vector<EyeVec3> vPositions;
    int nFirstRing = 0;
};

SRegularLimb ComputeRegular(SStitchedLimb& s, bool bSeams)
{
    SRegularLimb r;
    StitchAnswers().bProvides = bSeams;
    StitchAnswers().nRing = 0;
    EXPECT_TRUE(s.Compute());
    CBranchNode* pLimb = s.Limb();
    EXPECT_NE(pLimb, nullptr);
    if (pLimb == nullptr || pLimb->m_sLod0.m_vSpine.empty())
        return r;
    const CSkin& rSkin = pLimb->m_sLod0.m_cSkin0;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        r.vPositions.push_back(rSkin.m_pVertices[i].m_vPosition);
    r.nFirstRing = pLimb->m_sLod0.m_vSpine.front().m_nRingCount;
    return r;
}
} // namespace

// A parent that offers a stitch ring makes its child take the feature skin even without feature
// points; a parent that does not leaves the regular bands.
TEST(BranchStitchFeatureSkin, AStitchParentChoosesTheFeatureSkin)
{
    struct SCase
    {
        const char* szName;
        bool bProvides;
        int nRing;
        bool bFeatureSkin;
    };
    const SCase aCases[] = {{"no stitch ring", false, 0, false},
                            {"stitch regions, ring at every level", true, 12, true},
                            {"stitch regions, empty ring", true, 0, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SStitchedLimb s;
        const SRegularLimb sRegular = ComputeRegular(s, c.bProvides);
        ASSERT_GT(sRegular.nFirstRing, 3);
        StitchAnswers().bProvides = c.bProvides;
        StitchAnswers().nRing = c.nRing;
        ASSERT_TRUE(s.Compute());
        CBranchNode* pLimb = s.Limb();
        ASSERT_NE(pLimb, nullptr);
        EXPECT_EQ((pLimb->m_sLod0.m_uFlags & 4u) != 0, c.bFeatureSkin);
        const CSkin& rSkin = pLimb->m_sLod0.m_cSkin0;
        // A stitch ring sets the rings' vertex count (one per ring vertex and the seam copy).
        if (c.nRing > 0)
            EXPECT_EQ(pLimb->m_sLod0.m_vSpine.front().m_nRingCount, c.nRing + 1);
        else
            ASSERT_EQ(rSkin.m_uiNumVertices, sRegular.vPositions.size());
        EXPECT_GT(rSkin.m_uiNumIndices, 0u);
        EXPECT_TRUE(IndicesInside(rSkin));
        // Without a ring nothing is stitched: the vertices stay where the rings put them.
        if (c.nRing == 0)
        {
            EXPECT_EQ(StitchAnswers().nCasts.load(), 0);
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                EXPECT_NEAR((rSkin.m_pVertices[i].m_vPosition - sRegular.vPositions[i]).Length(), 0.0f, 1e-4f) << i;
        }
        // The trunk (its parent offers no ring) keeps its regular bands.
        CBranchNode* pTrunk = s.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(pTrunk->m_sLod0.m_uFlags & 4u, 0u);
    }
}

// The first n + 1 points of the stitched skin take the n ring vertices' positions and normals (the
// last of them vertex 0's); further points within reach move to the cast distance from their ring
// centre with the hit normal, points beyond reach or with a missed cast stay where the rings put them.
TEST(BranchStitchFeatureSkin, FirstRingIsTheStitchRingAndCastsPullThePointsNearIt)
{
    struct SCase
    {
        const char* szName;
        bool bHits;
        // Reach as a share of the limb's length.
        float fReachShare;
    };
    const SCase aCases[] = {{"everything within reach", true, 10.0f},
                            {"reach half the limb", true, 0.5f},
                            {"casts miss", false, 10.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SStitchedLimb s;
        const SRegularLimb sRegular = ComputeRegular(s, true);
        ASSERT_GT(sRegular.nFirstRing, 3);
        CBranchNode* pLimb = s.Limb();
        ASSERT_NE(pLimb, nullptr);
        const float fLength = pLimb->m_sLod0.m_fLength;
        ASSERT_GT(fLength, 0.0f);
        SStitchRingAnswers& rAnswers = StitchAnswers();
        rAnswers.bProvides = true;
        rAnswers.nRing = sRegular.nFirstRing - 1;
        rAnswers.bHits = c.bHits;
        rAnswers.fReach = c.fReachShare * fLength;
        ASSERT_TRUE(s.Compute());
        pLimb = s.Limb();
        ASSERT_NE(pLimb, nullptr);
        EXPECT_GE(rAnswers.nPrepared.load(), 1);
        EXPECT_GT(rAnswers.nCasts.load(), 0);
        // Casts go out from the spine across it, stepping back down the spine.
        EXPECT_LT(rAnswers.fWorstDirection, 1e-3f);

        const CSkin& rSkin = pLimb->m_sLod0.m_cSkin0;
        ASSERT_EQ(rSkin.m_uiNumVertices, sRegular.vPositions.size());
        EXPECT_TRUE(IndicesInside(rSkin));
        const uint32_t n = static_cast<uint32_t>(rAnswers.nRing);
        int nPulled = 0, nKept = 0;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const SSkinVertex& v = rSkin.m_pVertices[i];
            EXPECT_EQ(v.m_vLodPosition, v.m_vPosition) << i;
            if (i <= n)
            {
                const int k = i < n ? static_cast<int>(i) : 0;
                EXPECT_NEAR((v.m_vPosition - rAnswers.RingPosition(k)).Length(), 0.0f, 1e-5f) << i;
                EXPECT_NEAR((v.m_vNormal - Unit(rAnswers.RingNormal(k))).Length(), 0.0f, 1e-4f) << i;
                EXPECT_NEAR(v.m_vNormal.Dot(v.m_vTangent), 0.0f, 1e-4f) << i;
                EXPECT_NEAR(v.m_vNormal.Dot(v.m_vBinormal), 0.0f, 1e-4f) << i;
                continue;
            }
            const float fAlong = rSkin.m_pVertexExtras[i].m_fBoneParameter * fLength;
            // Both sides of the reach use the same length along the limb; stay off the border.
            if (std::fabs(fAlong - rAnswers.fReach) < 0.05f * fLength)
                continue;
            const bool bPulled = c.bHits && fAlong <= rAnswers.fReach;
            if (bPulled)
            {
                ++nPulled;
                EXPECT_NEAR((v.m_vPosition - RingCentre(rSkin, i)).Length(), rAnswers.fHitDistance, 1e-3f) << i;
                EXPECT_NEAR((v.m_vNormal - Unit(rAnswers.vHitNormal)).Length(), 0.0f, 1e-3f) << i;
            }
            else
            {
                ++nKept;
                EXPECT_NEAR((v.m_vPosition - sRegular.vPositions[i]).Length(), 0.0f, 1e-4f) << i;
                EXPECT_GT((v.m_vNormal - Unit(rAnswers.vHitNormal)).Length(), 1e-2f) << i;
            }
        }
        EXPECT_EQ(nPulled > 0, c.bHits);
        EXPECT_EQ(nKept > 0, !c.bHits || c.fReachShare < 1.0f);
    }
}

// The stitch ring is the source of the limb's rings: the first ring has one vertex per stitch ring
// vertex and the seam copy whatever the radial profile, so the first n + 1 points are that ring's and
// take the stitch ring's positions; every ring's texture ring fraction moves to the parent's angle
// (its table entry, or the table read at the ring fraction for rings of another size) by the pull's
// weight at the ring's length, and keeps k / (n - 1) beyond the reach. Several limbs stitched to one
// parent compute side by side: none casts before the parent's scene is built, and it is built once.
TEST(BranchStitchFeatureSkin, TheStitchRingIsTheSourceOfTheRings)
{
    struct SCase
    {
        const char* szName;
        int nRing;
        // The radial profile's preset: 1 "Max" (1 all along), 3 "Half" (0.5 all along, the first ring
        // too without a stitch ring), 5 "Linear decay" (1 at the base).
        int nRadialPreset;
        float fReachShare;
    };
    const SCase aCases[] = {{"small ring, full rings, all within reach", 5, 1, 10.0f},
                            {"large ring, rings at half, half within reach", 15, 3, 0.5f},
                            {"ring of the regular size, thinning rings, pull at the base only", 6, 5, 0.2f}};
    const float c_fTurn = 2.0f * 3.14159265f;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SStitchedLimb s;
        SStitchedLimb::SetCurve(s.pLimbs, "Generation:Frequency", 6.0f);
        SStitchedLimb::SetProfilePreset(s.pLimbs, "Segments:Radial:Absolute", c.nRadialPreset);
        const SRegularLimb sRegular = ComputeRegular(s, true);
        ASSERT_GT(sRegular.nFirstRing, 3);
        CBranchNode* pLimb = s.Limb();
        ASSERT_NE(pLimb, nullptr);
        const float fLength = pLimb->m_sLod0.m_fLength;
        ASSERT_GT(fLength, 0.0f);
        SStitchRingAnswers& rAnswers = StitchAnswers();
        rAnswers.bProvides = true;
        rAnswers.nRing = c.nRing;
        rAnswers.bHits = false;
        rAnswers.fReach = c.fReachShare * fLength;
        // Uneven angles around the ring: one per vertex of the first ring, from 0 to a whole turn.
        rAnswers.vAngles.clear();
        for (int k = 0; k <= c.nRing; ++k)
            rAnswers.vAngles.push_back(c_fTurn * std::pow(static_cast<float>(k) / static_cast<float>(c.nRing), 1.4f));
        rAnswers.bSceneBuilt = false;
        rAnswers.nSceneBuilds = 0;
        rAnswers.nCastsBeforeScene = 0;
        ASSERT_TRUE(s.Compute());

        const std::vector<CNode*>& vLimbs = s.pLimbs->GetNodes();
        ASSERT_GE(vLimbs.size(), 2u);
        EXPECT_GT(rAnswers.nCasts.load(), 0);
        EXPECT_EQ(rAnswers.nCastsBeforeScene.load(), 0);
        EXPECT_EQ(rAnswers.nSceneBuilds.load(), 1);
        EXPECT_GE(rAnswers.nPrepared.load(), static_cast<int>(vLimbs.size()));
        for (CNode* pNode : vLimbs)
        {
            const CBranchNode* pStitched = static_cast<const CBranchNode*>(pNode);
            const SBranchLodData& rLevel = pStitched->m_sLod0;
            ASSERT_GE(rLevel.m_vSpine.size(), 2u);
            ASSERT_NE((rLevel.m_uFlags & 4u), 0u);
            const CSkin& rSkin = rLevel.m_cSkin0;
            const SSpinePoint& rFirst = rLevel.m_vSpine.front();
            ASSERT_EQ(rFirst.m_nRingCount, c.nRing + 1);
            ASSERT_EQ(rFirst.m_nRingStart, 0);
            for (int i = 0; i <= c.nRing; ++i)
                EXPECT_NEAR((rSkin.m_pVertices[i].m_vPosition - rAnswers.RingPosition(i < c.nRing ? i : 0)).Length(),
                            0.0f, 1e-5f)
                    << i;
            int nPulled = 0, nFree = 0, nOtherSize = 0;
            for (const SSpinePoint& rPoint : rLevel.m_vSpine)
            {
                const int n = rPoint.m_nRingCount;
                ASSERT_GE(n, 4);
                ASSERT_LE(static_cast<uint32_t>(rPoint.m_nRingStart + n), rSkin.m_uiNumVertices);
                const float w = rPoint.m_fDistance <= rAnswers.fReach ? 1.0f : 0.0f;
                (w > 0.0f ? nPulled : nFree) += 1;
                nOtherSize += n != c.nRing + 1 ? 1 : 0;
                for (int k = 0; k < n; ++k)
                {
                    const float f = static_cast<float>(k) / static_cast<float>(n - 1);
                    const float fExpected = f + w * (rAnswers.Angle(k, f, n) / c_fTurn - f);
                    EXPECT_NEAR(rSkin.m_pVertexExtras[rPoint.m_nRingStart + k].m_afGeneratorData1[0], fExpected, 1e-5f)
                        << "ring at " << rPoint.m_fPercent << ", vertex " << k;
                }
            }
            EXPECT_GT(nPulled, 0);
            EXPECT_EQ(nFree > 0, c.fReachShare < 1.0f);
            EXPECT_EQ(nOtherSize > 0, c.nRadialPreset != 1);
        }
    }
}

// A failure thrown while the feature vertices are built (an allocation that fails, a cast that throws)
// is caught: "Invalid triangulation" is raised for the branch and the failed level keeps no triangles.
// At level 0 the branch loses its geometry; at a coarser level only that level's skins go, level 0
// and the other levels stay whole.
TEST(BranchStitchFeatureSkin, AThrownFailureLeavesNoHalfBuiltLevel)
{
    struct SCase
    {
        const char* szName;
        int nThrowAtLevel;
        bool bCastThrows;
    };
    const SCase aCases[] = {{"allocation fails at level 0", 0, false},
                            {"cast throws at every level", -1, true},
                            {"allocation fails at level 1", 1, false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SStitchedLimb s;
        s.model.m_bLodEnabled = true;
        s.model.m_nLodCount = 3;
        const SRegularLimb sRegular = ComputeRegular(s, true);
        ASSERT_GT(sRegular.nFirstRing, 3);
        SStitchRingAnswers& rAnswers = StitchAnswers();
        rAnswers.bProvides = true;
        rAnswers.nRing = sRegular.nFirstRing - 1;
        rAnswers.nThrowAtLevel = c.nThrowAtLevel;
        rAnswers.bCastThrows = c.bCastThrows;
        ASSERT_TRUE(s.Compute());
        s.model.ComputeLods();
        CBranchNode* pLimb = s.Limb();
        ASSERT_NE(pLimb, nullptr);
        ASSERT_EQ(pLimb->m_vLods.size(), 2u);
        EXPECT_TRUE(HasMessage(s.pLimbs, pLimb, 50));
        for (int32_t nLod = 0; nLod <= 2; ++nLod)
        {
            SCOPED_TRACE(nLod);
            const SBranchLodData& rLevel = *pLimb->GetLodRecord(nLod);
            EXPECT_TRUE(IndicesInside(rLevel.m_cSkin0));
            EXPECT_TRUE(IndicesInside(rLevel.m_cSkin1));
            const bool bFailed = c.bCastThrows || nLod == c.nThrowAtLevel || c.nThrowAtLevel == 0;
            if (bFailed)
            {
                EXPECT_EQ(rLevel.m_cSkin0.m_uiNumVertices, 0u);
                EXPECT_EQ(rLevel.m_cSkin0.m_uiNumIndices, 0u);
                continue;
            }
            EXPECT_GT(rLevel.m_cSkin0.m_uiNumIndices, 0u);
            EXPECT_NEAR((rLevel.m_cSkin0.m_pVertices[0].m_vPosition - rAnswers.RingPosition(0)).Length(), 0.0f, 1e-5f);
        }
        // A failure at level 0 leaves the branch without geometry; a coarser level's failure does not.
        const bool bBranchGone = c.bCastThrows || c.nThrowAtLevel == 0;
        EXPECT_EQ(pLimb->m_sLod0.m_vSpine.empty(), bBranchGone);
        EXPECT_EQ(pLimb->m_bHasSkin, !bBranchGone);
        // The parent is untouched.
        ASSERT_NE(s.Trunk(), nullptr);
        EXPECT_GT(s.Trunk()->m_sLod0.m_cSkin0.m_uiNumIndices, 0u);
    }
}

// "Match one v tile" on an extension runs V over one tile from the base to the tip; on an extension of
// a stitch the tile starts at the V where the stitch ends, so the texture runs on without a jump.
TEST(BranchStitchFeatureSkin, OneVTileOnAnExtensionOfAStitchStartsAtItsEnd)
{
    for (bool bStitch : {false, true})
    {
        SCOPED_TRACE(bStitch ? "stitch parent" : "plain parent");
        SStitchedLimb s;
        StitchAnswers().bProvides = bStitch;
        // The trunk's V grows 0.075 per unit of length: 0.45 at its tip.
        SStitchedLimb::SetInt(s.pTrunks, "UV Mapping:V:Style", 2);
        SStitchedLimb::Curve(s.pTrunks, "UV Mapping:V:Offset")->SetVariance(0.0f);
        SStitchedLimb::SetCurve(s.pTrunks, "UV Mapping:V:Offset", 0.0f);
        SStitchedLimb::SetInt(s.pLimbs, "Generation:Shared:Extend parent", 1);
        SStitchedLimb::SetBool(s.pLimbs, "Spine:Length:Match one v tile", true);
        ASSERT_TRUE(s.Compute());
        CBranchNode* pTrunk = s.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        CBranchNode* pExtension = nullptr;
        for (CNode* pNode : s.pLimbs->GetNodes())
            if (static_cast<CBranchNode*>(pNode)->IsExtensionNode())
                pExtension = static_cast<CBranchNode*>(pNode);
        ASSERT_NE(pExtension, nullptr);
        ASSERT_EQ(pExtension->GetParentNode(), pTrunk);
        const float fEnd = pTrunk->m_sLod0.m_vSpine.back().m_fTexV;
        ASSERT_GT(fEnd, 0.1f);
        ASSERT_LT(fEnd, 0.9f);
        const float l = bStitch ? fEnd : 0.0f;
        const std::vector<SSpinePoint>& vSpine = pExtension->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 3u);
        for (const SSpinePoint& rPoint : vSpine)
            EXPECT_NEAR(rPoint.m_fTexV, std::clamp((1.0f - l) * rPoint.m_fPercent + l, 0.0f, 1.0f), 1e-5f)
                << rPoint.m_fPercent;
        EXPECT_NEAR(vSpine.front().m_fTexV, l, 1e-5f);
        EXPECT_NEAR(vSpine.back().m_fTexV, 1.0f, 1e-5f);
    }
}
