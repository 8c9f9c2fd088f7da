// Forces and geometry-force obstruction along the branch spine: a tilted plane standing in for a
// geometry force bends, stops, prunes or removes the trunk through the solver and the collide tests;
// the walk's reactions, its messages, the keep actions, the escapee test, the strong-forces count and
// the solver settings the node hands over.

#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/branch/BranchNodeObstruction.h"
#include "model/graph/ForceObject.h"
#include "model/graph/ForceSolverSettings.h"
#include "model/graph/NodeHandData.h"

#include "eye/EyeBezierSpline.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace BranchTest;

namespace
{
// Collide actions of the plane's one behaviour.
enum EPlaneAction : int32_t
{
    ePlaneNone = 0,
    ePlaneObstruct = 1,
    ePlanePrune = 2,
    ePlaneStop = 3,
    ePlaneDestroy = 4,
    // Answers a code the walk does not know.
    ePlaneInvalid = 9,
};

// A geometry force whose mesh is the half-space below a tilted plane through (0, 0, H). The collide
// tests answer by the behaviour's action when a step crosses the plane; the solver bends a crossing
// step onto the plane when the bend stays within the deflection limit, else gives up with the
// settings' give-up action (too bent).
class CObstructionPlaneForce : public CForceObject
{
  public:
    CObstructionPlaneForce(CTreeModel* pModel, float fHeight, int32_t nAction)
        : CForceObject(pModel), m_fHeight(fHeight), m_nAction(nAction)
    {
        FindProperty("Force:Type")->SetInt(c_nForceTypeGeometry);
        m_vNormal = EyeVec3(0.5f, 0.0f, 1.0f).Normalized();
    }

    int32_t GetBehaviorSetAction(int32_t) override { return m_nAction; }
    void GetBehaviorSets(std::vector<std::pair<int32_t, std::string>>& vSets) override
    {
        if (m_bHasBehaviors)
            vSets.emplace_back(0, "Plane");
    }
    bool IsGeometryPendingFor(const CGenerator*) override { return m_bPending; }

    int32_t TestCollision(const EyeVec3&, const EyeVec3& vPosition, EyeVec3& rvDirection, float fStep, float,
                          float, float, int32_t, bool& rbHit, bool& rbTested) override
    {
        ++m_nTests;
        if (m_nAction == ePlaneNone)
            return 0;
        rbTested = true;
        if (!Crosses(vPosition, rvDirection, fStep))
            return 0;
        rbHit = true;
        return m_nAction == ePlaneObstruct ? 0 : m_nAction;
    }

    int32_t SolveObstruction(const EyeVec3&, const EyeVec3& vPosition, EyeVec3& rvDirection, float fStep,
                             float, float, float, SBranchSolverSettings& rSettings, bool& rbHit,
                             bool& rbTooBent, EyeVec3* pHitPoint) override
    {
        ++m_nSolves;
        m_sLastSettings = rSettings;
        m_vLookAheads.push_back(rSettings.m_nLookAhead);
        if (!rSettings.m_pSuperScene)
            return CForceObject::SolveObstruction(vPosition, vPosition, rvDirection, fStep, 0.0f, 0.0f, 0.0f,
                                                  rSettings, rbHit, rbTooBent, pHitPoint);
        EyeVec3 vDirection = rvDirection;
        vDirection.Normalize();
        if (!Crosses(vPosition, vDirection, fStep))
            return 0;
        rbHit = true;
        if (pHitPoint != nullptr)
            *pHitPoint =
                vPosition + vDirection * ((m_vOrigin - vPosition).Dot(m_vNormal) / vDirection.Dot(m_vNormal));
        // The bend onto the plane: the direction less its part along the normal.
        EyeVec3 vAlong = vDirection - m_vNormal * vDirection.Dot(m_vNormal);
        vAlong.Normalize();
        const float fBend = std::acos(std::clamp(vDirection.Dot(vAlong), -1.0f, 1.0f)) * 57.29578f;
        if (fBend <= rSettings.m_fDeflectionLimit)
        {
            rvDirection = vAlong;
            return 1;
        }
        rbTooBent = true;
        if (rSettings.m_nGiveUpAction == SBranchSolverSettings::c_nGiveUpKeep)
        {
            rSettings.m_bKept = true;
            return 0;
        }
        return rSettings.m_nGiveUpAction;
    }

    bool IsInside(const EyeVec3& vPosition, float) override { return Below(vPosition) || !m_bEscapeTest; }

    bool IsNearGeometry(const EyeVec3& vPoint, const EyeVec3&, float, float fRadius, bool, EyeVec3&) override
    {
        return std::fabs((vPoint - m_vOrigin).Dot(m_vNormal)) < fRadius;
    }

    // On the mesh's side of the plane (a small tolerance for points slid along it).
    bool Below(const EyeVec3& v) const { return (v - m_vOrigin).Dot(m_vNormal) <= 1e-3f; }

    // The plane crosses the trunk's axis at its height above vBase.
    void Place(const EyeVec3& vBase) { m_vOrigin = vBase + EyeVec3(0.0f, 0.0f, m_fHeight); }

    bool m_bHasBehaviors = true;
    bool m_bPending = false;
    bool m_bEscapeTest = false;
    int32_t m_nTests = 0;
    int32_t m_nSolves = 0;
    SBranchSolverSettings m_sLastSettings;
    std::vector<int32_t> m_vLookAheads;

  private:
    bool Crosses(const EyeVec3& p, const EyeVec3& d, float h) const { return Below(p) && !Below(p + d * h); }

    float m_fHeight;
    EyeVec3 m_vOrigin;
    EyeVec3 m_vNormal;
    int32_t m_nAction;
};

// Captures the application's console while it lives.
class CCapturedConsole : public EyeSysApp
{
  public:
    CCapturedConsole() : EyeSysApp(Detach(this)) {}
    ~CCapturedConsole() override { g_pSysApp = s_pOuter; }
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

// The trunk (20 long, 50 points, straight up from the ground) computed once with the given generator
// settings, then walked again with the plane bound to it.
struct SObstructedTrunk
{
    explicit SObstructedTrunk(float fPlaneHeight, int32_t nAction)
        : cPlane(&tree.model, fPlaneHeight, nAction)
    {
        // The same strength all along the trunk.
        cStrengthCurve.SetPreset(1);
    }

    CBranchNode* Walk()
    {
        EXPECT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        EXPECT_NE(pTrunk, nullptr);
        if (pTrunk == nullptr)
            return nullptr;
        cPlane.Place(pTrunk->m_vecStart);
        pTrunk->m_vForces.clear();
        pTrunk->AddForceBinding(&cPlane, true);
        pTrunk->m_vForces.back().m_fStrength = fStrength;
        pTrunk->m_vForces.back().m_pStrengthCurve = &cStrengthCurve;
        pTrunk->m_bAllowForces = true;
        tree.pTrunks->m_cMessages.Clear();
        pTrunk->m_uFlagsA &= static_cast<uint8_t>(~0xC0u);
        pTrunk->m_uFlagsB |= 2u;
        pTrunk->ComputeSpine();
        tree.pTrunks->m_cMessages.Collect();
        return pTrunk;
    }
    bool Has(int32_t nMessage) { return HasMessage(tree.pTrunks, tree.Trunk(), nMessage); }

    SBranchModel tree;
    CObstructionPlaneForce cPlane;
    EyeBezierSpline cStrengthCurve;
    float fStrength = 1.0f;
};

constexpr int32_t c_anObstructionMessages[] = {21, 37, 38, 39, 40, 42, 43, 44, 45, 47, 99, 100};

struct SReactionCase
{
    const char* szName;
    int32_t nAction;
    // "Forces:Obstruction:Deflection limit" (x 180 degrees) and "Give up action".
    float fDeflectionLimit;
    int32_t nGiveUp;
    // Outcome: the spine exists, ends below the plane, the walk stopped or broke, the messages.
    bool bKept;
    bool bStaysBelow;
    bool bStopped;
    bool bBroken;
    std::vector<int32_t> vMessages;
};

class BranchObstructionReaction : public ::testing::TestWithParam<SReactionCase>
{
};

// The plane crosses the trunk at height 8 (a 63.4 degree bend slides the trunk along it). Every case
// turns on late noise, which any obstruction test disables (message 21).
TEST_P(BranchObstructionReaction, BendsStopsPrunesOrRemovesTheTrunk)
{
    const SReactionCase c = GetParam();
    SObstructedTrunk s(8.0f, c.nAction);
    SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Deflection limit", c.fDeflectionLimit);
    SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Give up action", c.nGiveUp);
    SBranchModel::SetCurve(s.tree.pTrunks, "Spine:Noise:Late:Amount", 0.01f);
    CBranchNode* pTrunk = s.Walk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ(pTrunk->GetValueChoice(CBranchNode::eObstructionGiveUpAction), c.nGiveUp);

    EXPECT_EQ(!pTrunk->m_vSpine.empty(), c.bKept);
    for (int32_t nMessage : c_anObstructionMessages)
        EXPECT_EQ(s.Has(nMessage),
                  std::find(c.vMessages.begin(), c.vMessages.end(), nMessage) != c.vMessages.end())
            << nMessage;
    if (!c.bKept)
        return;
    ASSERT_EQ(pTrunk->m_vSpine.size(), 50u);
    bool bAllBelow = true;
    for (const SSpinePoint& rPoint : pTrunk->m_vSpine)
        bAllBelow = bAllBelow && s.cPlane.Below(rPoint.m_vPosition);
    EXPECT_EQ(bAllBelow, c.bStaysBelow);
    // Segment 19 (z = 19 x 20/49 = 7.76) is the one whose step crosses the plane at the trunk.
    const float fHitFraction = 19.0f / 49.0f;
    EXPECT_EQ(pTrunk->m_fStopPercent >= 0.0f, c.bStopped);
    if (c.bStopped)
    {
        EXPECT_FLOAT_EQ(pTrunk->m_fStopPercent, fHitFraction);
        EXPECT_NEAR(pTrunk->m_fSpineLength, 20.0f * fHitFraction, 1e-4f);
    }
    EXPECT_EQ(pTrunk->m_bBroken, c.bBroken);
    if (c.bBroken)
    {
        EXPECT_FLOAT_EQ(pTrunk->m_fBreakSpot, 20.0f / 49.0f);
    }
    // The full-length flag goes with a stop or a prune; the obstructed flags with any hit.
    EXPECT_EQ((pTrunk->m_uFlagsB & 2u) != 0, !c.bStopped && !c.bBroken);
    const bool bHit = c.nAction != ePlaneNone;
    EXPECT_EQ((pTrunk->m_uFlagsA & 128u) != 0, bHit);
    EXPECT_EQ(pTrunk->m_vSpine[19].m_bFlag1 != 0, bHit);
    EXPECT_EQ(static_cast<int>(pTrunk->m_vSpine[18].m_bFlag1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, BranchObstructionReaction,
    ::testing::Values(
        // The solver bends the trunk onto the plane; it slides along it from there.
        SReactionCase{"SolverBends", ePlaneObstruct, 0.5f, 4, true, true, false, false, {21}},
        // 0.3 x 180 = 54 degrees is too little: the give-up action decides (too bent).
        SReactionCase{"SolverKeeps", ePlaneObstruct, 0.3f, 0, true, false, false, false, {21, 39}},
        SReactionCase{"SolverPrunes", ePlaneObstruct, 0.3f, 2, true, false, false, true, {21, 45}},
        SReactionCase{"SolverStops", ePlaneObstruct, 0.3f, 3, true, false, true, false, {21, 43}},
        SReactionCase{"SolverDestroys", ePlaneObstruct, 0.3f, 4, false, false, false, false, {37}},
        // The collide tests never report too bent.
        SReactionCase{"CollidePrunes", ePlanePrune, 0.5f, 4, true, false, false, true, {21, 44}},
        SReactionCase{"CollideStops", ePlaneStop, 0.5f, 4, true, false, true, false, {21, 42}},
        SReactionCase{"CollideDestroys", ePlaneDestroy, 0.5f, 4, false, false, false, false, {38}},
        // A force without a collide action is never tested: late noise runs.
        SReactionCase{"NoCollideAction", ePlaneNone, 0.5f, 4, true, false, false, false, {}}),
    [](const ::testing::TestParamInfo<SReactionCase>& rInfo) { return std::string(rInfo.param.szName); });

// After a prune no force turns the trunk any more: the solver and the collide tests stop at the prune.
TEST(BranchObstruction, PrunedBranchIsTestedNoFurther)
{
    for (int32_t nAction : {static_cast<int32_t>(ePlaneObstruct), static_cast<int32_t>(ePlanePrune)})
    {
        SObstructedTrunk s(8.0f, nAction);
        SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Deflection limit", 0.3f);
        SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Give up action", 2);
        ASSERT_NE(s.Walk(), nullptr);
        EXPECT_EQ(s.cPlane.m_nSolves + s.cPlane.m_nTests, 20) << nAction;
    }
}

struct SKeepCase
{
    int32_t nKeepAction;
    float fPlaneHeight;
    bool bKept;
};

// "Keep hits" removes a tested trunk that never hit, "Keep misses" one that hit; both keep an untested
// trunk. A prune collide action tests the trunk whether it hits or not.
TEST(BranchObstruction, KeepActionsByHitAndTest)
{
    const SKeepCase aCases[] = {{0, 8.0f, true},    {0, 100.0f, true}, {1, 8.0f, true},
                                {1, 100.0f, false}, {2, 8.0f, false},  {2, 100.0f, true}};
    for (const SKeepCase& c : aCases)
    {
        SObstructedTrunk s(c.fPlaneHeight, ePlanePrune);
        SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Keep action", c.nKeepAction);
        CBranchNode* pTrunk = s.Walk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(!pTrunk->m_vSpine.empty(), c.bKept) << c.nKeepAction << " " << c.fPlaneHeight;
    }
    // A force without collide action is never tested, so "Keep hits" keeps the trunk.
    SObstructedTrunk s(100.0f, ePlaneNone);
    SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Keep action", 1);
    CBranchNode* pTrunk = s.Walk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_FALSE(pTrunk->m_vSpine.empty());
}

// "Reject mesh escapees" removes a trunk that leaves a mesh it grows in, after the solver ran.
TEST(BranchObstruction, RejectsMeshEscapees)
{
    struct SCase
    {
        int32_t nKeepAction;
        float fPlaneHeight;
        bool bKept;
    };
    const SCase aCases[] = {{3, 8.0f, false}, {3, 100.0f, true}, {0, 8.0f, true}};
    for (const SCase& c : aCases)
    {
        // Deflection limit 0 makes the solver keep the trunk going through the plane.
        SObstructedTrunk s(c.fPlaneHeight, ePlaneObstruct);
        s.cPlane.m_bEscapeTest = true;
        SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Deflection limit", 0.0f);
        SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Give up action", 0);
        SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Keep action", c.nKeepAction);
        CBranchNode* pTrunk = s.Walk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(!pTrunk->m_vSpine.empty(), c.bKept) << c.nKeepAction << " " << c.fPlaneHeight;
    }
}

// A code the walk does not know is reported on the console with the node's name; the walk goes on.
TEST(BranchObstruction, InvalidCollisionCodeIsReportedAndIgnored)
{
    SObstructedTrunk s(8.0f, ePlaneInvalid);
    CCapturedConsole cConsole;
    CBranchNode* pTrunk = s.Walk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_EQ(pTrunk->m_vSpine.size(), 50u);
    const std::string strExpected =
        "<error>[INTERNAL ERROR - '" + pTrunk->GetName() + "']Invalid collision type [9].\n";
    EXPECT_NE(cConsole.m_strText.find(strExpected), std::string::npos) << cConsole.m_strText;
}

// Message 47 counts force evaluations and strengths above 3 over the whole walk; strength 3 is not
// strong. The plane has no collide action, so it only adds its (zero) deflection.
TEST(BranchObstruction, StrongForcesMessage)
{
    struct SCase
    {
        float fStrength;
        bool bMessage;
    };
    for (const SCase& c : {SCase{4.0f, true}, SCase{3.0f, false}})
    {
        SObstructedTrunk s(100.0f, ePlaneNone);
        SBranchModel::SetInt(s.tree.pTrunks, "Segments:Accuracy", 3);
        s.fStrength = c.fStrength;
        CBranchNode* pTrunk = s.Walk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(pTrunk->m_vSpine.size(), 3u);
        EXPECT_EQ(s.Has(47), c.bMessage) << c.fStrength;
    }
}

// The settings the solver receives come from the "Forces:Obstruction:" values; a geometry force
// without behaviours or with geometry not computed yet raises its message, the latter removing the
// trunk before the walk.
TEST(BranchObstruction, SolverSettingsAndForceReadiness)
{
    {
        SObstructedTrunk s(8.0f, ePlaneObstruct);
        SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Max iterations", 12.0f);
        SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Tolerance", 0.25f);
        SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Deflection limit", 0.5f);
        SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Follow:Angle", 0.1f);
        SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Look ahead", 3.0f);
        SBranchModel::SetBool(s.tree.pTrunks, "Forces:Obstruction:Hit backfaces", false);
        CBranchNode* pTrunk = s.Walk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(s.cPlane.m_nSolves, 50);
        const SBranchSolverSettings& r = s.cPlane.m_sLastSettings;
        EXPECT_EQ(r.m_nMaxIterations, 12);
        EXPECT_FLOAT_EQ(r.m_fToleranceFactor, 0.75f);
        EXPECT_FLOAT_EQ(r.m_fDeflectionLimit, 90.0f);
        EXPECT_FLOAT_EQ(r.m_fFollowAngle, 18.0f);
        EXPECT_TRUE(r.m_bSkipBackfaces);
        EXPECT_EQ(r.m_nGiveUpAction, 4);
        // Near the tip the look-ahead shrinks to the points left less five: 3 up to segment 41, then
        // 2, 1, and 0 from segment 45 on.
        EXPECT_EQ(s.cPlane.m_vLookAheads[41], 3);
        EXPECT_EQ(s.cPlane.m_vLookAheads[42], 3);
        EXPECT_EQ(s.cPlane.m_vLookAheads[43], 2);
        EXPECT_EQ(s.cPlane.m_vLookAheads[44], 1);
        EXPECT_EQ(s.cPlane.m_vLookAheads[45], 0);
        EXPECT_EQ(r.m_nLookAhead, 0);
        EXPECT_EQ(r.m_nSegment, 49);
        EXPECT_FLOAT_EQ(r.m_fT, 1.0f);
        ASSERT_TRUE(r.m_pSuperScene);
        ASSERT_EQ(r.m_pSuperScene->m_vForces.size(), 1u);
        EXPECT_EQ(r.m_pSuperScene->m_vForces[0], &s.cPlane);
        EXPECT_FALSE(s.Has(99));
    }
    {
        SObstructedTrunk s(8.0f, ePlaneObstruct);
        s.cPlane.m_bHasBehaviors = false;
        CBranchNode* pTrunk = s.Walk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_TRUE(s.Has(99));
        EXPECT_FALSE(pTrunk->m_vSpine.empty());
    }
    {
        SObstructedTrunk s(8.0f, ePlaneObstruct);
        s.cPlane.m_bPending = true;
        CBranchNode* pTrunk = s.Walk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_TRUE(s.Has(100));
        EXPECT_TRUE(pTrunk->m_vSpine.empty());
        EXPECT_EQ(s.cPlane.m_nSolves, 0);
    }
}

// The base force: without a joined scene the solver reports the internal error and answers no hit;
// only geometry forces can leave a point outside their mesh.
TEST(BranchObstruction, BaseForceSeams)
{
    CTreeModel model;
    CForceObject cForce(&model);
    SBranchSolverSettings sSettings;
    CCapturedConsole cConsole;
    EyeVec3 vDirection(0.0f, 0.0f, 1.0f);
    bool bHit = false;
    bool bTooBent = false;
    EXPECT_EQ(cForce.SolveObstruction(EyeVec3(), EyeVec3(), vDirection, 1.0f, 1.0f, 1.0f, 0.0f, sSettings,
                                      bHit, bTooBent, nullptr),
              0);
    EXPECT_EQ(cConsole.m_strText, "<error>[INTERNAL] Superscene not initialized for obstruction.\n");
    EXPECT_FALSE(bHit);
    sSettings.m_vObstructionForces.push_back(&cForce);
    SForceSuperScene::Build(sSettings);
    ASSERT_TRUE(sSettings.m_pSuperScene);
    cConsole.m_strText.clear();
    EXPECT_EQ(cForce.SolveObstruction(EyeVec3(), EyeVec3(), vDirection, 1.0f, 1.0f, 1.0f, 0.0f, sSettings,
                                      bHit, bTooBent, nullptr),
              0);
    EXPECT_TRUE(cConsole.m_strText.empty());
    SForceSuperScene::Release(sSettings);
    EXPECT_FALSE(sSettings.m_pSuperScene);

    EXPECT_TRUE(cForce.IsInside(EyeVec3(), 1.0f));
    cForce.FindProperty("Force:Type")->SetInt(c_nForceTypeGeometry);
    EXPECT_FALSE(cForce.IsInside(EyeVec3(), 1.0f));
    EXPECT_EQ(cConsole.m_strText, "<error>[INTERNAL] Scene not initialized for inside test.\n");
    EXPECT_FALSE(cForce.IsGeometryPendingFor(nullptr));
}
} // namespace

namespace
{
// A force that pulls along +X with its strength and records what the walk hands it.
class CPullForce : public CForceObject
{
  public:
    explicit CPullForce(CTreeModel* pModel) : CForceObject(pModel) { SetName("Pull"); }
    void ApplyForce(int32_t nModeFlag, int32_t nMode, float fStrength, const EyeVec3& vPosition,
                    const EyeMatrix3&, const EyeVec3& vReferencePosition, const EyeMatrix3& matFrame,
                    const EyeVec3&, const EyeVec3&, EyeVec3& rvOut, int32_t) override
    {
        ++m_nCalls;
        m_nModeFlag = nModeFlag;
        m_nMode = nMode;
        m_vStart = vPosition;
        m_vReferences.push_back(vReferencePosition);
        m_vFrames.push_back(matFrame.GetRow(2));
        rvOut += EyeVec3(fStrength, 0.0f, 0.0f);
    }
    int32_t m_nCalls = 0;
    int32_t m_nModeFlag = -1;
    int32_t m_nMode = -1;
    EyeVec3 m_vStart;
    std::vector<EyeVec3> m_vReferences;
    std::vector<EyeVec3> m_vFrames;
};

// The trunk walked again with the pull bound to it (strength 0.2 all along) and the model's force
// sample count.
struct SPulledTrunk
{
    explicit SPulledTrunk(int32_t nSamples) : cPull(&tree.model)
    {
        cStrengthCurve.SetPreset(1);
        tree.model.m_sTimelineData.m_nForceIterations = nSamples;
    }
    CBranchNode* Walk()
    {
        EXPECT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        if (pTrunk == nullptr)
            return nullptr;
        pTrunk->m_vForces.clear();
        pTrunk->AddForceBinding(&cPull, true);
        pTrunk->m_vForces.back().m_fStrength = 0.2f;
        pTrunk->m_vForces.back().m_pStrengthCurve = &cStrengthCurve;
        pTrunk->m_bAllowForces = true;
        tree.model.m_vDebugArrows.clear();
        pTrunk->ComputeSpine();
        return pTrunk;
    }
    SBranchModel tree;
    CPullForce cPull;
    EyeBezierSpline cStrengthCurve;
};

// The force step hands every force the node's start, the segment's position and frame, and turns the
// growth toward the pull; jittered sampling calls every force once per sample and per segment.
TEST(BranchSpineForces, PullBendsTheTrunkWithTheWalksArguments)
{
    for (int32_t nSamples : {1, 3})
    {
        SPulledTrunk s(nSamples);
        CBranchNode* pTrunk = s.Walk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(pTrunk->m_vSpine.size(), 50u);
        EXPECT_EQ(s.cPull.m_nCalls, 50 * nSamples);
        EXPECT_EQ(s.cPull.m_nModeFlag, 0);
        EXPECT_EQ(s.cPull.m_nMode, 2);
        EXPECT_LT((s.cPull.m_vStart - pTrunk->m_vecStart).Length(), 1e-5f);
        for (size_t i = 0; i < pTrunk->m_vSpine.size(); ++i)
            EXPECT_LT(
                (s.cPull.m_vReferences[i * static_cast<size_t>(nSamples)] - pTrunk->m_vSpine[i].m_vPosition)
                    .Length(),
                1e-4f)
                << i;
        // The tip leans toward +X and the lean grows along the trunk.
        const EyeVec3 vTip = pTrunk->m_vSpine.back().m_vPosition - pTrunk->m_vecStart;
        const EyeVec3 vMiddle = pTrunk->m_vSpine[25].m_vPosition - pTrunk->m_vecStart;
        EXPECT_GT(vTip.x, vMiddle.x) << nSamples;
        EXPECT_GT(vMiddle.x, 0.5f) << nSamples;
        if (nSamples == 1)
            continue;
        // The samples of one segment see frames turned away from each other.
        EXPECT_GT((s.cPull.m_vFrames[0] - s.cPull.m_vFrames[1]).Length(), 0.01f);
    }
}

// With spine debugging on, a selected debug node draws the force arrows of its debug segment at that
// point's final place; jittered sampling draws none. Nothing is drawn unless selected.
TEST(BranchSpineForces, DebugArrowsOfTheDebugSegment)
{
    struct SCase
    {
        int32_t nSamples;
        bool bSelected;
        size_t nArrows;
    };
    for (const SCase& c : {SCase{1, true, 1}, SCase{3, true, 0}, SCase{1, false, 0}})
    {
        SPulledTrunk s(c.nSamples);
        ASSERT_TRUE(s.tree.Compute());
        CBranchNode* pTrunk = s.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        s.tree.model.m_bSpineDebugging = true;
        s.tree.model.m_pDebugNode = pTrunk;
        s.tree.model.m_nDebugSegment = 5;
        if (c.bSelected)
            pTrunk->ToggleSelected();
        s.Walk();
        ASSERT_EQ(s.tree.model.m_vDebugArrows.size(), c.nArrows) << c.nSamples << c.bSelected;
        if (c.nArrows == 0)
            continue;
        const SDebugArrow& rArrow = s.tree.model.m_vDebugArrows[0];
        EXPECT_EQ(rArrow.m_strLabel, " Pull [0.2] ");
        EXPECT_TRUE(rArrow.m_bFlag);
        EXPECT_LT((rArrow.m_vStart - pTrunk->m_vSpine[5].m_vPosition).Length(), 1e-5f);
        EXPECT_NEAR(rArrow.m_vVector.x, 20.0f * pTrunk->m_fStartRadius * 0.2f, 1e-4f);
    }
}

// A welded branch whose first segment already runs into a force's mesh is nipped (message 40) when a
// collide test runs there; an unwelded one is not.
TEST(BranchObstruction, WeldedBranchIsNippedAtItsFirstSegment)
{
    for (bool bWelded : {true, false})
    {
        SObstructedTrunk s(0.5f, ePlaneStop);
        ASSERT_TRUE(s.tree.Compute());
        CBranchNode* pTrunk = s.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        s.cPlane.Place(pTrunk->m_vecStart);
        pTrunk->m_vForces.clear();
        pTrunk->AddForceBinding(&s.cPlane, true);
        pTrunk->m_bAllowForces = true;
        if (bWelded)
        {
            pTrunk->m_uFlagsA |= 1u;
            pTrunk->m_pWeld = std::make_unique<SBranchWeldData>();
            pTrunk->m_pWeld->m_vSavedStart = pTrunk->m_vecStart - EyeVec3(0.0f, 0.0f, 1.0f);
        }
        s.tree.pTrunks->m_cMessages.Clear();
        pTrunk->ComputeSpine();
        s.tree.pTrunks->m_cMessages.Collect();
        EXPECT_EQ(s.Has(40), bWelded);
        EXPECT_EQ(pTrunk->m_vSpine.empty(), bWelded);
        pTrunk->m_uFlagsA &= static_cast<uint8_t>(~1u);
    }
}

// The destroyed label and the spine up to the destroying segment; the hit label at the debug segment.
TEST(BranchObstruction, DebugLabelsOfHitsAndRemovals)
{
    struct SCase
    {
        int32_t nGiveUp;
        std::vector<std::string> vLabels;
        size_t nLines;
    };
    // Bent: the hit arrow only. Destroyed: the hit arrow, the label and the 18 spine segments before
    // segment 19.
    const SCase aCases[] = {{4, {" Hit! ", " Destroyed (too bent) "}, 20}, {0, {" Hit! "}, 1}};
    for (const SCase& c : aCases)
    {
        SObstructedTrunk s(8.0f, ePlaneObstruct);
        SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Deflection limit",
                               c.nGiveUp == 4 ? 0.3f : 0.5f);
        SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Give up action", c.nGiveUp);
        ASSERT_TRUE(s.tree.Compute());
        CBranchNode* pTrunk = s.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        pTrunk->ToggleSelected();
        s.tree.model.m_bSpineDebugging = true;
        s.tree.model.m_pDebugNode = pTrunk;
        s.tree.model.m_nDebugSegment = 19;
        s.fStrength = 0.0f;
        s.tree.model.m_vDebugArrows.clear();
        // Walk() computes again; the selection and the debug state stay.
        s.Walk();
        std::vector<std::string> vLabels;
        size_t nLines = 0;
        for (const SDebugArrow& rArrow : s.tree.model.m_vDebugArrows)
        {
            if (rArrow.m_bFlag)
                continue; // the plane's own force arrow
            ++nLines;
            if (!rArrow.m_strLabel.empty())
                vLabels.push_back(rArrow.m_strLabel);
        }
        EXPECT_EQ(vLabels, c.vLabels);
        EXPECT_EQ(nLines, c.nLines) << c.nGiveUp;
    }
}
} // namespace

namespace
{
// A spine bent by a geometry force and sampled at fewer than three quarters of its walked points may
// cut through the mesh (message 41); a finer sampling or an unobstructed spine raises nothing.
TEST(BranchObstruction, CoarseSamplingOfAnObstructedSpineIsReported)
{
    struct SCase
    {
        float fPlaneHeight;
        float fSegments;
        bool bMessage;
    };
    for (const SCase& c : {SCase{8.0f, 5.0f, true}, SCase{8.0f, 45.0f, false}, SCase{100.0f, 5.0f, false}})
    {
        SObstructedTrunk s(c.fPlaneHeight, ePlaneObstruct);
        SBranchModel::SetCurve(s.tree.pTrunks, "Segments:Length:Absolute", c.fSegments);
        SBranchModel::SetCurve(s.tree.pTrunks, "Segments:Length: + Relative", 0.0f);
        CBranchNode* pTrunk = s.Walk();
        ASSERT_NE(pTrunk, nullptr);
        s.tree.pTrunks->m_cMessages.Clear();
        pTrunk->ComputeSpine(pTrunk->m_sLod0, 0.0f);
        s.tree.pTrunks->m_cMessages.Collect();
        EXPECT_EQ(s.Has(41), c.bMessage) << c.fPlaneHeight << " " << c.fSegments;
    }
}
} // namespace

namespace
{
// The start direction bent by the solver: one solve from just outside the parent's surface, two
// parent radii long, without look-ahead; nothing without an obstruction force or a parent radius.
TEST(BranchObstruction, StartDirectionIsSolvedAroundTheMesh)
{
    for (int32_t nAction : {static_cast<int32_t>(ePlaneObstruct), static_cast<int32_t>(ePlanePrune)})
    {
        SObstructedTrunk s(8.0f, nAction);
        CBranchNode* pTrunk = s.Walk();
        ASSERT_NE(pTrunk, nullptr);
        s.cPlane.m_nSolves = 0;
        s.cPlane.m_vLookAheads.clear();
        // The plane just above a start 0.5 below it, on a parent of radius 0.25.
        pTrunk->m_fParentRadius = 0.25f;
        const EyeVec3 vStart = pTrunk->m_vecStart + EyeVec3(0.0f, 0.0f, 7.5f);
        EyeVec3 vDirection(0.0f, 0.0f, 1.0f);
        pTrunk->ProjectOntoMesh(vStart, EyeVec3(1.0f, 0.0f, 0.0f), vDirection);
        if (nAction != ePlaneObstruct)
        {
            EXPECT_EQ(s.cPlane.m_nSolves, 0);
            EXPECT_FLOAT_EQ(vDirection.z, 1.0f);
            continue;
        }
        ASSERT_EQ(s.cPlane.m_nSolves, 1);
        EXPECT_EQ(s.cPlane.m_vLookAheads[0], 0);
        // The probe 0.297 above the start plus a step of 0.5 crosses the plane: bent along it.
        EXPECT_LT(vDirection.z, 0.9f);
        EXPECT_NEAR(vDirection.Length(), 1.0f, 1e-4f);
        pTrunk->m_fParentRadius = -1.0f;
        EyeVec3 vUnchanged(0.0f, 0.0f, 1.0f);
        pTrunk->ProjectOntoMesh(vStart, EyeVec3(1.0f, 0.0f, 0.0f), vUnchanged);
        EXPECT_EQ(s.cPlane.m_nSolves, 1);
    }
}

// Resampled spines drop the points where they hardly bend: all inner points of a straight trunk,
// some of a trunk bent by gravity, none with both optimisation values 0.
TEST(BranchSpineOptimization, StraightRunsLoseTheirInnerPoints)
{
    auto Count = [](float fOptimization, float fGravity)
    {
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Length:Optimization", fOptimization);
        SBranchModel::SetProfilePreset(tree.pTrunks, "Segments:Length:Optimization", 1);
        // Tilted, so that gravity bends it.
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Orientation:Start angle", 0.3f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Gravity", fGravity);
        EXPECT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        return pTrunk != nullptr ? pTrunk->m_sLod0.m_vSpine.size() : 0u;
    };
    const size_t nStraight = Count(0.0f, 0.0f);
    EXPECT_GT(nStraight, 5u);
    EXPECT_EQ(Count(0.5f, 0.0f), 2u);
    const size_t nBent = Count(0.0f, 0.3f);
    const size_t nBentOptimized = Count(0.02f, 0.3f);
    EXPECT_EQ(nBent, nStraight);
    EXPECT_LT(nBentOptimized, nBent);
    EXPECT_GT(nBentOptimized, 2u);
}
} // namespace

namespace
{
// A branch removed after its walk leaves, while debugged, its label at the start and its whole spine.
TEST(BranchObstruction, DebugLabelsOfBranchesRemovedAfterTheWalk)
{
    struct SCase
    {
        int32_t nKeepAction;
        int32_t nAction;
        float fPlaneHeight;
        const char* szLabel;
    };
    const SCase aCases[] = {{1, ePlanePrune, 100.0f, " Destroyed (keep action) "},
                            {3, ePlaneObstruct, 8.0f, " Rejected escapee "}};
    for (const SCase& c : aCases)
    {
        SObstructedTrunk s(c.fPlaneHeight, c.nAction);
        s.cPlane.m_bEscapeTest = true;
        SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Keep action", c.nKeepAction);
        SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Deflection limit", 0.0f);
        SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Give up action", 0);
        s.fStrength = 0.0f;
        ASSERT_TRUE(s.tree.Compute());
        CBranchNode* pTrunk = s.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        pTrunk->ToggleSelected();
        s.tree.model.m_bSpineDebugging = true;
        s.tree.model.m_vDebugArrows.clear();
        // Walk() computes again; the selection and the debug switch stay.
        pTrunk = s.Walk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_TRUE(pTrunk->m_vSpine.empty()) << c.szLabel;
        std::vector<std::string> vLabels;
        size_t nSegments = 0;
        for (const SDebugArrow& rArrow : s.tree.model.m_vDebugArrows)
        {
            if (!rArrow.m_strLabel.empty())
                vLabels.push_back(rArrow.m_strLabel);
            else
                ++nSegments;
        }
        ASSERT_EQ(vLabels.size(), 1u) << c.szLabel;
        EXPECT_EQ(vLabels[0], c.szLabel);
        EXPECT_EQ(nSegments, 49u) << c.szLabel;
    }
}
// The trunk drawn by hand as one straight Bezier span 20 long up its start frame, its drawn spine built
// again with the plane bound to it.
struct SObstructedDrawing : SObstructedTrunk
{
    using SObstructedTrunk::SObstructedTrunk;

    CBranchNode* Draw()
    {
        EXPECT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        EXPECT_NE(pTrunk, nullptr);
        if (pTrunk == nullptr)
            return nullptr;
        if (pTrunk->m_pHandDrawn == nullptr)
            pTrunk->m_pHandDrawn = new SHandDrawnData();
        pTrunk->m_pHandDrawn->m_fStartSizeScalar = 0.0f;
        pTrunk->m_pHandDrawn->m_vTransformedControlPoints = {
            EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 20.0f / 3.0f), EyeVec3(0.0f, 0.0f, 40.0f / 3.0f),
            EyeVec3(0.0f, 0.0f, 20.0f)};
        cPlane.Place(pTrunk->m_vecStart);
        pTrunk->m_vForces.clear();
        pTrunk->AddForceBinding(&cPlane, true);
        pTrunk->m_vForces.back().m_fStrength = fStrength;
        pTrunk->m_vForces.back().m_pStrengthCurve = &cStrengthCurve;
        pTrunk->m_bAllowForces = true;
        tree.pTrunks->m_cMessages.Clear();
        pTrunk->m_uFlagsA &= static_cast<uint8_t>(~0xC0u);
        pTrunk->ComputeHandDrawnSpine();
        tree.pTrunks->m_cMessages.Collect();
        return pTrunk;
    }
};

struct SDrawnReactionCase
{
    const char* szName;
    int32_t nAction;
    int32_t nKeepAction;
    float fPlaneHeight;
    bool bKept;
    bool bStopped;
    bool bStaysBelow;
    std::vector<int32_t> vMessages;
};

class BranchObstructionDrawn : public ::testing::TestWithParam<SDrawnReactionCase>
{
};

// A drawn spine meets the geometry forces as a walked one does: the solver bends it, the collide tests
// stop, prune or remove it, and the keep action judges it by its hits. A stop marks where the drawing
// ends without shortening it.
TEST_P(BranchObstructionDrawn, DrawnSpinesMeetTheGeometryForces)
{
    const SDrawnReactionCase c = GetParam();
    SObstructedDrawing s(c.fPlaneHeight, c.nAction);
    SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Deflection limit", 0.5f);
    SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Give up action", 4);
    SBranchModel::SetInt(s.tree.pTrunks, "Forces:Obstruction:Keep action", c.nKeepAction);
    CBranchNode* pTrunk = s.Draw();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_EQ(!pTrunk->m_vSpine.empty(), c.bKept);
    for (int32_t nMessage : c_anObstructionMessages)
        EXPECT_EQ(s.Has(nMessage),
                  std::find(c.vMessages.begin(), c.vMessages.end(), nMessage) != c.vMessages.end())
            << nMessage;
    if (!c.bKept)
        return;
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_vSpine;
    ASSERT_EQ(vSpine.size(), 50u);
    bool bAllBelow = true;
    for (const SSpinePoint& rPoint : vSpine)
        bAllBelow = bAllBelow && s.cPlane.Below(rPoint.m_vPosition);
    EXPECT_EQ(bAllBelow, c.bStaysBelow);
    // The segment whose step crosses the plane marks its point as hit.
    int32_t nHit = -1;
    for (size_t i = 0; i < vSpine.size() && nHit < 0; ++i)
        if (vSpine[i].m_bFlag1 != 0)
            nHit = static_cast<int32_t>(i);
    const bool bHits = c.fPlaneHeight < 20.0f && c.nAction != ePlaneNone;
    EXPECT_EQ(nHit >= 0, bHits);
    EXPECT_EQ((pTrunk->m_uFlagsA & 128u) != 0, bHits);
    EXPECT_EQ(pTrunk->m_fStopPercent >= 0.0f, c.bStopped);
    if (c.bStopped)
    {
        ASSERT_GE(nHit, 0);
        EXPECT_FLOAT_EQ(pTrunk->m_fStopPercent, static_cast<float>(nHit) / 49.0f);
        // The drawn length stays.
        float fDrawn = 0.0f;
        const std::vector<EyeVec3>& vLine = pTrunk->m_pControlPoints->m_vPolyline;
        for (size_t i = 1; i < vLine.size(); ++i)
            fDrawn += (vLine[i] - vLine[i - 1]).Length();
        EXPECT_NEAR(pTrunk->m_fSpineLength, fDrawn, 1e-3f * fDrawn);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, BranchObstructionDrawn,
    ::testing::Values(
        SDrawnReactionCase{"SolverBends", ePlaneObstruct, 0, 8.0f, true, false, true, {}},
        SDrawnReactionCase{"CollideStops", ePlaneStop, 0, 8.0f, true, true, false, {42}},
        SDrawnReactionCase{"CollidePrunes", ePlanePrune, 0, 8.0f, true, false, false, {44}},
        SDrawnReactionCase{"CollideDestroys", ePlaneDestroy, 0, 8.0f, false, false, false, {38}},
        SDrawnReactionCase{"KeepHitsWithAHit", ePlanePrune, 1, 8.0f, true, false, false, {44}},
        SDrawnReactionCase{"KeepHitsWithoutHits", ePlanePrune, 1, 100.0f, false, false, false, {}},
        SDrawnReactionCase{"KeepMissesWithAHit", ePlanePrune, 2, 8.0f, false, false, false, {44}},
        SDrawnReactionCase{"KeepMissesWithoutHits", ePlanePrune, 2, 100.0f, true, false, true, {}}),
    [](const ::testing::TestParamInfo<SDrawnReactionCase>& rInfo)
    { return std::string(rInfo.param.szName); });

// A code the collide test does not know is reported for a drawn spine with the node's name alone (the
// walk's report adds the code); the drawing goes on to its last point.
TEST(BranchObstruction, DrawnSpineReportsAnInvalidCollisionCodeByName)
{
    SObstructedDrawing s(8.0f, ePlaneInvalid);
    CCapturedConsole cConsole;
    CBranchNode* pTrunk = s.Draw();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_EQ(pTrunk->m_vSpine.size(), 50u);
    const std::string strName = "<error>[INTERNAL ERROR - '" + pTrunk->GetName() + "']";
    EXPECT_NE(cConsole.m_strText.find(strName + "Invalid collision type.\n"), std::string::npos)
        << cConsole.m_strText;
    EXPECT_EQ(cConsole.m_strText.find("Invalid collision type ["), std::string::npos) << cConsole.m_strText;
}

// Late noise of a drawing that hit a force stops before its first hit point; within the look-ahead the
// offsets fade toward the hit (by c / Q at c points before it), so the noise never pushes the drawn
// spine through the mesh it hit.
TEST(BranchObstruction, DrawnLateNoiseStopsBeforeTheFirstHit)
{
    auto Positions = [](float fNoise, int32_t nLookAhead, float fPlaneHeight)
    {
        SObstructedDrawing s(fPlaneHeight, ePlanePrune);
        SBranchModel::SetCurve(s.tree.pTrunks, "Spine:Noise:Late:Amount", fNoise);
        SBranchModel::SetCurve(s.tree.pTrunks, "Forces:Obstruction:Look ahead",
                               static_cast<float>(nLookAhead));
        CBranchNode* pTrunk = s.Draw();
        std::vector<EyeVec3> vPositions;
        std::vector<bool> vHits;
        if (pTrunk != nullptr)
            for (const SSpinePoint& rPoint : pTrunk->m_vSpine)
            {
                vPositions.push_back(rPoint.m_vPosition);
                vHits.push_back(rPoint.m_bFlag1 != 0);
            }
        return std::make_pair(vPositions, vHits);
    };
    const auto [vPlain, vHits] = Positions(0.0f, 0, 8.0f);
    ASSERT_EQ(vPlain.size(), 50u);
    const size_t nHit = static_cast<size_t>(std::find(vHits.begin(), vHits.end(), true) - vHits.begin());
    ASSERT_LT(nHit, vPlain.size());
    ASSERT_GT(nHit, 8u);

    const auto vFull = Positions(0.3f, 0, 8.0f).first;
    const auto vFaded = Positions(0.3f, 4, 8.0f).first;
    ASSERT_EQ(vFull.size(), vPlain.size());
    ASSERT_EQ(vFaded.size(), vPlain.size());
    float fMoved = 0.0f;
    for (size_t i = 0; i < vPlain.size(); ++i)
    {
        const EyeVec3 vOffset = vFull[i] - vPlain[i];
        if (i >= nHit)
        {
            EXPECT_LT(vOffset.Length(), 1e-6f) << i;
            EXPECT_LT((vFaded[i] - vPlain[i]).Length(), 1e-6f) << i;
            continue;
        }
        fMoved = std::max(fMoved, vOffset.Length());
        const size_t c = nHit - i;
        const float w = c < 4 ? static_cast<float>(c) / 4.0f : 1.0f;
        EXPECT_LT((vFaded[i] - (vPlain[i] + vOffset * w)).Length(), 1e-4f) << i;
    }
    EXPECT_GT(fMoved, 1e-3f);

    // Without a hit the whole drawing takes the noise.
    const auto vFree = Positions(0.0f, 4, 100.0f).first;
    const auto vFreeNoise = Positions(0.3f, 4, 100.0f).first;
    ASSERT_EQ(vFree.size(), vFreeNoise.size());
    ASSERT_FALSE(vFree.empty());
    EXPECT_GT((vFree.back() - vFreeNoise.back()).Length(), 1e-3f);
}
} // namespace
