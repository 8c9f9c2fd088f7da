// A real Geometry force over a cube mesh asset bound to the trunk: the collide test of one growth step
// (obstruct, prune, stop), the obstruction solver bending the trunk around the cube or giving up with
// each action, the too-bent messages, the same tree at 1 and 8 threads, and a generator-made surface
// that holds each skin once and is ready for the generators after it.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "eye/EyeMultiProperty.h"
#include "model/graph/ForceSolverSettings.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/NodeForce.h"
#include "scene/GeometryForce.h"
#include "support/ForceMeshFixtures.h"

#include <omp.h>

#include <cfloat>
#include <cmath>
#include <vector>

using namespace BranchTest;

namespace
{
// Collide actions of a behaviour row.
constexpr int32_t c_nRowObstruct = 1;
constexpr int32_t c_nRowPrune = 2;
constexpr int32_t c_nRowStop = 3;

// A trunk 20 long straight up from the ground and a Geometry force over a cube mesh asset; the force
// is bound to the trunk generator by the behaviour with the given collide action.
struct SCubeTrunk
{
    SCubeTrunk(const EyeVec3& vCentre, float fHalf, int32_t nCollide)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 20.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Length:Absolute", 50.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Absolute", 0.3f);
        CAssets* pAssets = tree.model.GetAssets();
        CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Cube", -1)];
        FillForceCube(rMesh.m_vLods[0], vCentre, fHalf);
        pForce = dynamic_cast<CGeometryForce*>(tree.model.CreateForce(c_nForceTypeGeometry));
        pForce->FindProperty("Force:Type")->SetInt(c_nForceTypeGeometry);
        pForce->FindProperty("Mesh:Mesh")->SetInt(rMesh.m_nID);
        nBehavior = AddForceBehavior(pForce, nCollide);
        Bind(tree.pTrunks);
    }

    // Computes the model with the force placed vOffset from the trunk's base and turned by fTurn degrees
    // about y (so that the trunk does not meet a face head-on).
    CBranchNode* Grow(const EyeVec3& vOffset, float fTurn)
    {
        EXPECT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        if (pTrunk == nullptr || pTrunk->m_vSpine.empty())
            return pTrunk;
        pForce->SetTranslation(pTrunk->m_vSpine.front().m_vPosition + vOffset);
        pForce->SetRotation(EyeVec3(0.0f, 1.0f, 0.0f), fTurn);
        EXPECT_TRUE(tree.Compute());
        return tree.Trunk();
    }

    void Bind(CGenerator* pGenerator)
    {
        pGenerator->SyncForces(tree.model.m_vForces);
        for (SGeneratorForce& rBinding : pGenerator->m_vGeneratorForces)
            if (rBinding.m_pForce == pForce && rBinding.m_pStrengthProperty != nullptr)
            {
                rBinding.m_pStrengthProperty->m_bEnabled = true;
                rBinding.m_pStrengthProperty->m_nForceBehaviorID = nBehavior;
                rBinding.m_pStrengthProperty->NotifyChanged();
            }
        pGenerator->EyePropertyContainer::Update();
    }

    bool Has(int32_t nMessage) { return HasMessage(tree.pTrunks, tree.Trunk(), nMessage); }

    SBranchModel tree;
    CGeometryForce* pForce = nullptr;
    int32_t nBehavior = 0;
};

// Spine points of the trunk that lie inside the force's cube.
int CountInside(CBranchNode* pTrunk, CGeometryForce* pForce)
{
    int n = 0;
    for (const SSpinePoint& rPoint : pTrunk->m_vSpine)
        n += pForce->IsInside(rPoint.m_vPosition, 0.1f) ? 1 : 0;
    return n;
}
} // namespace

// ---- The collide test of one step ----------------------------------------------------------------

// Prune: a step whose ray misses the cube prunes when its end point lies closer to the surface than
// the length still to grow (0.9 step lengths away), not at 1.1; the distance grown so far plays no part.
TEST(BranchGeometryForce, PruneComparesWithTheLengthStillToGrow)
{
    SCubeTrunk s(EyeVec3(0.0f, 0.0f, 10.0f), 1.0f, c_nRowPrune);
    s.pForce->PrepareCompute();
    struct SCase
    {
        float fGap;
        int32_t nCode;
    };
    const float fStep = 0.5f;
    for (const SCase& c : {SCase{0.9f, 2}, SCase{1.1f, 0}})
    {
        // Along +y beside the cube's +x face: the ray never meets it.
        const EyeVec3 p(1.0f + c.fGap * fStep, -1.0f, 10.0f);
        EyeVec3 d(0.0f, 1.0f, 0.0f);
        bool bHit = false;
        bool bTested = false;
        EXPECT_EQ(s.pForce->TestCollision(d, p, d, fStep, 0.1f, 0.1f, 100.0f, 0, bHit, bTested), c.nCode)
            << c.fGap;
        EXPECT_EQ(bHit, c.nCode != 0);
        EXPECT_TRUE(bTested);
    }
    // A step that runs into the cube prunes.
    EyeVec3 d(1.0f, 0.0f, 0.0f);
    bool bHit = false;
    bool bTested = false;
    EXPECT_EQ(
        s.pForce->TestCollision(d, EyeVec3(-1.3f, 0.0f, 10.0f), d, fStep, 0.1f, 0.1f, 0.0f, 0, bHit, bTested),
        2);
}

// Stop: a missing ray stops nothing even when the end point touches the surface beyond the end radius;
// a step into the cube stops.
TEST(BranchGeometryForce, StopNeedsTheRayToMeetTheSurface)
{
    SCubeTrunk s(EyeVec3(0.0f, 0.0f, 10.0f), 1.0f, c_nRowStop);
    s.pForce->PrepareCompute();
    EyeVec3 d(0.0f, 1.0f, 0.0f);
    bool bHit = false;
    bool bTested = false;
    EXPECT_EQ(
        s.pForce->TestCollision(d, EyeVec3(1.0f, -2.0f, 10.0f), d, 0.5f, 0.1f, 0.1f, 0.0f, 0, bHit, bTested),
        0);
    EXPECT_TRUE(bTested);
    d = EyeVec3(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(
        s.pForce->TestCollision(d, EyeVec3(-1.3f, 0.0f, 10.0f), d, 0.5f, 0.1f, 0.1f, 0.0f, 0, bHit, bTested),
        3);
    EXPECT_TRUE(bHit);
}

// Obstruct through the collide test: the step is bent (answer 1) and the direction it leaves clears the
// cube; a step that misses is left as it was.
TEST(BranchGeometryForce, ObstructCollideTestBendsTheStep)
{
    SCubeTrunk s(EyeVec3(0.0f, 0.0f, 10.0f), 1.0f, c_nRowObstruct);
    s.pForce->PrepareCompute();
    const EyeVec3 p(0.5f, 0.2f, 8.7f);
    const EyeVec3 vEntry = EyeVec3(0.1f, 0.0f, 1.0f).Normalized();
    EyeVec3 d = vEntry;
    bool bHit = false;
    bool bTested = false;
    ASSERT_EQ(s.pForce->TestCollision(vEntry, p, d, 0.5f, 0.1f, 0.1f, 0.0f, 0, bHit, bTested), 1);
    EXPECT_TRUE(bHit);
    EXPECT_TRUE(bTested);
    EXPECT_GT((d - vEntry).Length(), 0.01f);
    EXPECT_NEAR(d.Length(), 1.0f, 1e-4f);
    EXPECT_FALSE(s.pForce->IsInside(p + d * 0.5f, 0.5f));

    EyeVec3 dMiss(0.0f, 1.0f, 0.0f);
    bHit = false;
    EXPECT_EQ(s.pForce->TestCollision(dMiss, EyeVec3(3.0f, 0.0f, 10.0f), dMiss, 0.5f, 0.1f, 0.1f, 0.0f, 0,
                                      bHit, bTested),
              0);
    EXPECT_FALSE(bHit);
    EXPECT_FLOAT_EQ(dMiss.y, 1.0f);
}

// ---- The trunk grown around the cube ---------------------------------------------------------------

struct SGiveUpCase
{
    const char* szName;
    // The cube's centre from the trunk's base (its edge is 4, turned by 30 degrees about y) and the
    // deflection limit (x 180 degrees).
    EyeVec3 vCentre;
    float fDeflectionLimit;
    int32_t nGiveUp;
    // The trunk keeps its spine; it was obstructed; the messages expected of the obstruction.
    bool bKept;
    bool bObstructed;
    std::vector<int32_t> vMessages;
};

class BranchGeometryForceGiveUp : public ::testing::TestWithParam<SGiveUpCase>
{
};

constexpr int32_t c_anGeometryMessages[] = {37, 38, 39, 42, 43, 44, 45, 99, 100};

// Codes 0 to 4 of the solver as the trunk shows them: a cube beside the trunk never obstructs it (0);
// a cube across its path bends it around (1) or, with too little room to bend, gives up with the
// give-up action and the too-bent messages (Keep it, Prune it, Stop it, Destroy it).
TEST_P(BranchGeometryForceGiveUp, TrunkGrowsAroundTheCubeOrGivesUp)
{
    const SGiveUpCase c = GetParam();
    SCubeTrunk s(EyeVec3(), 2.0f, c_nRowObstruct);
    SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Deflection limit", c.fDeflectionLimit);
    SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Give up action", c.nGiveUp);
    CBranchNode* pTrunk = s.Grow(c.vCentre, 30.0f);
    ASSERT_NE(pTrunk, nullptr);
    for (int32_t nMessage : c_anGeometryMessages)
        EXPECT_EQ(s.Has(nMessage),
                  std::find(c.vMessages.begin(), c.vMessages.end(), nMessage) != c.vMessages.end())
            << nMessage;
    EXPECT_EQ(!pTrunk->m_vSpine.empty(), c.bKept);
    if (!c.bKept)
        return;
    EXPECT_EQ((pTrunk->m_uFlagsA & 128u) != 0, c.bObstructed);
    if (c.nGiveUp == 4 || c.fDeflectionLimit >= 0.5f)
    {
        EXPECT_EQ(CountInside(pTrunk, s.pForce), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, BranchGeometryForceGiveUp,
    ::testing::Values(SGiveUpCase{"Beside", {6.0f, 0.0f, 10.0f}, 0.5f, 4, true, false, {}},
                      SGiveUpCase{"BendsAround", {1.2f, 0.0f, 10.0f}, 0.5f, 4, true, true, {}},
                      SGiveUpCase{"KeepsTooBent", {1.2f, 0.0f, 10.0f}, 0.02f, 0, true, true, {39}},
                      SGiveUpCase{"PrunesTooBent", {1.2f, 0.0f, 10.0f}, 0.02f, 2, true, true, {45}},
                      SGiveUpCase{"StopsTooBent", {1.2f, 0.0f, 10.0f}, 0.02f, 3, true, true, {43}},
                      SGiveUpCase{"DestroysTooBent", {1.2f, 0.0f, 10.0f}, 0.02f, 4, false, true, {37}}),
    [](const ::testing::TestParamInfo<SGiveUpCase>& rInfo) { return std::string(rInfo.param.szName); });

// The obstructed tree is the same whatever the thread count: limbs on the trunk grow around the cube in
// parallel.
TEST(BranchGeometryForce, SameTreeAtOneAndEightThreads)
{
    std::vector<std::vector<EyeVec3>> avSpines[2];
    const int anThreads[2] = {1, 8};
    const int nBefore = omp_get_max_threads();
    for (int k = 0; k < 2; ++k)
    {
        omp_set_num_threads(anThreads[k]);
        SCubeTrunk s(EyeVec3(), 2.0f, c_nRowObstruct);
        CGenerator* pLimbs = s.tree.AddBranches(s.tree.pTrunks, 24, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 6.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Orientation:Start angle", 0.4f);
        s.Bind(pLimbs);
        s.Grow(EyeVec3(0.0f, 3.0f, 12.0f), 30.0f);
        for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
        {
            std::vector<EyeVec3> vSpine;
            for (const SSpinePoint& rPoint : pLimb->m_vSpine)
                vSpine.push_back(rPoint.m_vPosition);
            avSpines[k].push_back(vSpine);
        }
    }
    omp_set_num_threads(nBefore);
    ASSERT_EQ(avSpines[0].size(), 24u);
    ASSERT_EQ(avSpines[0].size(), avSpines[1].size());
    for (size_t i = 0; i < avSpines[0].size(); ++i)
    {
        ASSERT_EQ(avSpines[0][i].size(), avSpines[1][i].size()) << i;
        for (size_t j = 0; j < avSpines[0][i].size(); ++j)
            EXPECT_EQ(avSpines[0][i][j], avSpines[1][i][j]) << i << " " << j;
    }
}

// ---- A surface made of generators ---------------------------------------------------------------

namespace
{
// The trunk's own skins form the force's surface: the force takes its geometry from the trunk
// generator (which is not bound to it: a force made of a generator's nodes does not act on them), and
// a sibling generator of the trunk, outside the set, grows against the surface.
struct STrunkSurface : SCubeTrunk
{
    STrunkSurface() : SCubeTrunk(EyeVec3(100.0f, 0.0f, 0.0f), 1.0f, c_nRowObstruct)
    {
        for (SGeneratorForce& rBinding : tree.pTrunks->m_vGeneratorForces)
            if (rBinding.m_pStrengthProperty != nullptr)
            {
                rBinding.m_pStrengthProperty->m_bEnabled = false;
                rBinding.m_pStrengthProperty->NotifyChanged();
            }
        tree.pTrunks->EyePropertyContainer::Update();
        EyeProperty* pSource = pForce->FindProperty("Mesh:Source");
        if (pSource == nullptr)
            pSource = pForce->CreateProperty("Mesh:Source", EyeProperty::eInteger, true);
        pSource->SetInt(1);
        pForce->m_cGeneratorSet.Insert(tree.pTrunks);
        pSiblings = tree.AddBranches(tree.model.FindTreeGenerator(), 1, "Siblings");
        SBranchModel::SetCurve(pSiblings, "Spine:Length:Absolute", 5.0f);
        // It may start inside the trunk: it keeps what it grew when it finds no way out.
        SBranchModel::SetInt(pSiblings, "Forces:Obstruction:Give up action", 0);
        Bind(pSiblings);
    }

    size_t TrunkSkinCount()
    {
        size_t n = 0;
        for (CNode* pNode : tree.pTrunks->GetNodes())
        {
            std::vector<CSkin*> vSkins;
            pNode->CollectSkins(0, vSkins, true);
            for (CSkin* pSkin : vSkins)
                n += pSkin->m_uiNumIndices >= 3 ? 1 : 0;
        }
        return n;
    }

    CGenerator* pSiblings = nullptr;
};
} // namespace

// Every skin of the trunk is in the surface once, also when a node was added as it changed (as a
// serial update does) before the finished generator is added; the surface answers for the trunk's
// skin.
TEST(BranchGeometryForce, GeneratorSkinsAreInTheSurfaceOnce)
{
    STrunkSurface s;
    ASSERT_TRUE(s.tree.Compute());
    EXPECT_TRUE(s.pForce->UsesNodeAsGeometry(s.tree.pTrunks));
    EXPECT_FALSE(s.pForce->UsesNodeAsGeometry(s.pSiblings));
    EXPECT_TRUE(s.pForce->AffectsGenerator(s.tree.pTrunks));
    EXPECT_FALSE(s.pForce->AffectsGenerator(s.pSiblings));
    ASSERT_GT(s.TrunkSkinCount(), 0u);
    EXPECT_EQ(s.pForce->GetSceneGeometryCount(), s.TrunkSkinCount());
    // The trunk's surface is found: the closest point to a point beside the trunk lies on its skin.
    CBranchNode* pTrunk = s.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const EyeVec3 vMid = pTrunk->m_vSpine[pTrunk->m_vSpine.size() / 2].m_vPosition;
    EyeVec3 vClosest;
    ASSERT_TRUE(s.pForce->FindClosestPoint(vMid + EyeVec3(5.0f, 0.0f, 0.0f), vClosest, nullptr, FLT_MAX));
    const float fDistance = (vClosest - vMid).Length();
    EXPECT_GT(fDistance, 0.01f);
    EXPECT_LT(fDistance, 0.31f);
    s.pForce->OnNodeChanged(pTrunk);
    EXPECT_EQ(s.pForce->GetSceneGeometryCount(), s.TrunkSkinCount());
    s.pForce->BuildGeneratorScene(s.tree.pTrunks);
    EXPECT_EQ(s.pForce->GetSceneGeometryCount(), s.TrunkSkinCount());
    // A second compute rebuilds the surface from scratch, again once.
    ASSERT_TRUE(s.tree.Compute());
    EXPECT_EQ(s.pForce->GetSceneGeometryCount(), s.TrunkSkinCount());
}

// The attenuation lines of a generator-made force lie on the skins of the generators in its set when
// they are drawn, which may be before the next compute rebuilds the surface: every triangle of the
// trunk after a compute, the siblings' once the set is changed to them, none once they are deleted.
TEST(BranchGeometryForce, AttenuationLinesFollowTheGeneratorsSkins)
{
    STrunkSurface s;
    ASSERT_TRUE(s.tree.Compute());
    auto CornerCount = [](CGenerator* pGenerator)
    {
        size_t n = 0;
        for (CNode* pNode : pGenerator->GetNodes())
        {
            std::vector<CSkin*> vSkins;
            pNode->CollectSkins(0, vSkins, true);
            for (CSkin* pSkin : vSkins)
                n += pSkin->m_uiNumIndices / 3 * 3;
        }
        return n;
    };
    ASSERT_GT(CornerCount(s.tree.pTrunks), 0u);
    ASSERT_GT(CornerCount(s.pSiblings), 0u);
    ASSERT_NE(CornerCount(s.tree.pTrunks), CornerCount(s.pSiblings));
    std::vector<EyeVec3> vCorners;
    s.pForce->CollectIndicatorTriangles(vCorners);
    EXPECT_EQ(vCorners.size(), CornerCount(s.tree.pTrunks));

    s.pForce->SetGenerators({s.pSiblings});
    vCorners.clear();
    s.pForce->CollectIndicatorTriangles(vCorners);
    EXPECT_EQ(vCorners.size(), CornerCount(s.pSiblings));

    ASSERT_TRUE(s.tree.model.DeleteObjects({s.pSiblings}, false));
    vCorners.clear();
    s.pForce->CollectIndicatorTriangles(vCorners);
    EXPECT_TRUE(vCorners.empty());
}

// A force made of generators as the container of another force: its skins enclose nothing, so it holds
// the points near the trunk by its own attenuation over the distance to the skin, not every point.
TEST(BranchGeometryForce, AGeneratorMadeContainerHoldsThePointsNearItsSkin)
{
    STrunkSurface s;
    CForceObject* pDirection = s.tree.model.CreateForce(eForceDirection);
    ASSERT_NE(pDirection, nullptr);
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_GT(s.pForce->GetSceneGeometryCount(), 0u);
    const EyeVec3 vMid = pTrunk->m_vSpine[pTrunk->m_vSpine.size() / 2].m_vPosition;
    // The skin has a radius of at most 0.3: the near point lies within 1 of it, the far one beyond.
    const EyeVec3 vNear = vMid + EyeVec3(0.8f, 0.0f, 0.0f);
    const EyeVec3 vFar = vMid + EyeVec3(5.0f, 0.0f, 0.0f);
    EyeVec3 vSkin;
    ASSERT_TRUE(s.pForce->FindClosestPoint(vNear, vSkin, nullptr, FLT_MAX));
    const float fNear = (vSkin - vNear).Length();
    ASSERT_GT(fNear, 0.45f);
    ASSERT_LT(fNear, 0.85f);
    struct SCase
    {
        bool bInclude;
        int32_t nContainerAttenuation;
        EyeVec3 vPoint;
        float fExpectedZ;
    };
    // The Direction force pushes along -z with its strength 0.5.
    const SCase aCases[] = {{true, eAttenuationHard, vNear, -0.5f},
                            {true, eAttenuationHard, vFar, 0.0f},
                            {false, eAttenuationHard, vNear, 0.0f},
                            {false, eAttenuationHard, vFar, -0.5f},
                            {true, eAttenuationNone, vNear, 0.0f},
                            {false, eAttenuationNone, vNear, -0.5f},
                            {true, eAttenuationLinear, vNear, -0.5f * (1.0f - fNear)}};
    const EyeMatrix3 I;
    for (const SCase& c : aCases)
    {
        s.pForce->FindProperty("Attenuation:Type")->SetInt(c.nContainerAttenuation);
        s.pForce->FindProperty("Attenuation:Distance")->SetReal(1.0);
        s.pForce->FindProperty("Attenuation:Falloff distance")->SetReal(1.0);
        s.pForce->Update();
        pDirection->FindProperty("Attenuation:Container forces:Include")
            ->SetString(c.bInclude ? s.pForce->GetName() : std::string());
        pDirection->FindProperty("Attenuation:Container forces:Exclude")
            ->SetString(c.bInclude ? std::string() : s.pForce->GetName());
        pDirection->Update();
        pDirection->PrepareCompute();
        ASSERT_EQ((c.bInclude ? pDirection->m_vIncludeForces : pDirection->m_vExcludeForces).size(), 1u);
        EyeVec3 v;
        pDirection->ApplyForce(0, 2, 1.0f, {}, I, c.vPoint, I, {}, {}, v, 0);
        EXPECT_NEAR(v.z, c.fExpectedZ, 1e-4f) << (c.bInclude ? "include" : "exclude") << " attenuation "
                                              << c.nContainerAttenuation << " at x " << c.vPoint.x;
    }
}

// Readiness: a generator outside the set waits only while a generator of the set is still to be
// added in this compute; once the trunk is in, neither it nor its sibling (computed in the same
// pass) is told "Geometry Force not ready".
TEST(BranchGeometryForce, SurfaceIsReadyOnceItsGeneratorsAreIn)
{
    STrunkSurface s;
    ASSERT_TRUE(s.tree.Compute());
    EXPECT_FALSE(s.pForce->IsGeometryPendingFor(s.pSiblings));
    EXPECT_FALSE(s.pForce->IsGeometryPendingFor(s.tree.pTrunks));
    for (CNode* pNode : s.pSiblings->GetNodes())
        EXPECT_FALSE(HasMessage(s.pSiblings, pNode, 100));
    ASSERT_FALSE(s.pSiblings->GetNodes().empty());
    EXPECT_FALSE(static_cast<CBranchNode*>(s.pSiblings->GetNodes().front())->m_vSpine.empty());

    // At the start of a compute the surface is empty again: the sibling waits, the trunk does not.
    s.pForce->PrepareCompute();
    EXPECT_EQ(s.pForce->GetSceneGeometryCount(), 0u);
    EXPECT_TRUE(s.pForce->IsGeometryPendingFor(s.pSiblings));
    EXPECT_FALSE(s.pForce->IsGeometryPendingFor(s.tree.pTrunks));
    s.pForce->BuildGeneratorScene(s.pSiblings);
    EXPECT_TRUE(s.pForce->IsGeometryPendingFor(s.pSiblings));
    s.pForce->BuildGeneratorScene(s.tree.pTrunks);
    EXPECT_FALSE(s.pForce->IsGeometryPendingFor(s.pSiblings));
}

namespace
{
// Keeps what the application prints while it lives.
class CConsoleCapture : public EyeSysApp
{
  public:
    CConsoleCapture() : EyeSysApp(Detach(this)) {}
    ~CConsoleCapture() override { g_pSysApp = s_pOuter; }
    EyeGuid CreateGuid() override { return s_pOuter->CreateGuid(); }
    void Print(const std::string& strText) override { m_strText += strText; }
    std::string m_strText;

  private:
    static EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        s_pOuter = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    static inline EyeSysApp* s_pOuter = nullptr;
};
} // namespace

// Limbs obstructed by two cubes at once, grown by 8 threads: the solver tests both surfaces without a
// ray-tracing scene being built by a worker, and the limbs keep clear of both cubes.
TEST(BranchGeometryForce, TwoForcesObstructWithoutScenesBuiltByWorkers)
{
    const int nBefore = omp_get_max_threads();
    omp_set_num_threads(8);
    SCubeTrunk s(EyeVec3(), 1.5f, c_nRowObstruct);
    CAssets* pAssets = s.tree.model.GetAssets();
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Second", -1)];
    FillForceCube(rMesh.m_vLods[0], EyeVec3(), 1.5f);
    CGeometryForce* pSecond = dynamic_cast<CGeometryForce*>(s.tree.model.CreateForce(c_nForceTypeGeometry));
    ASSERT_NE(pSecond, nullptr);
    pSecond->FindProperty("Mesh:Mesh")->SetInt(rMesh.m_nID);
    const int32_t nSecondBehavior = AddForceBehavior(pSecond, c_nRowObstruct);
    CGenerator* pLimbs = s.tree.AddBranches(s.tree.pTrunks, 24, "Limbs");
    SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 6.0f);
    SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetCurve(pLimbs, "Spine:Orientation:Start angle", 0.4f);
    SBranchModel::SetInt(pLimbs, "Forces:Obstruction:Give up action", 0);
    s.Bind(pLimbs);
    for (SGeneratorForce& rBinding : pLimbs->m_vGeneratorForces)
        if (rBinding.m_pForce == pSecond && rBinding.m_pStrengthProperty != nullptr)
        {
            rBinding.m_pStrengthProperty->m_bEnabled = true;
            rBinding.m_pStrengthProperty->m_nForceBehaviorID = nSecondBehavior;
            rBinding.m_pStrengthProperty->NotifyChanged();
        }
    pLimbs->EyePropertyContainer::Update();
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const EyeVec3 vBase = pTrunk->m_vSpine.front().m_vPosition;
    s.pForce->SetTranslation(vBase + EyeVec3(2.2f, 0.0f, 10.0f));
    s.pForce->SetRotation(EyeVec3(0.0f, 1.0f, 0.0f), 25.0f);
    pSecond->SetTranslation(vBase + EyeVec3(-2.2f, 0.5f, 14.0f));
    pSecond->SetRotation(EyeVec3(1.0f, 0.0f, 0.0f), 25.0f);
    CConsoleCapture cConsole;
    ASSERT_TRUE(s.tree.Compute());
    omp_set_num_threads(nBefore);
    EXPECT_EQ(cConsole.m_strText.find("[INTERNAL]"), std::string::npos) << cConsole.m_strText;
    int nObstructed = 0;
    for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
    {
        nObstructed += (pLimb->m_uFlagsA & 128u) != 0 ? 1 : 0;
        EXPECT_EQ(CountInside(pLimb, s.pForce), 0);
        EXPECT_EQ(CountInside(pLimb, pSecond), 0);
    }
    EXPECT_GT(nObstructed, 0);
}
