#include "support/ShaderTestSupport.h"

#include "eye/EyeDisplayObject.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Node.h"
#include "platform/OpenGL.h"
#include "support/HeadlessApp.h"
#include "support/NodeTestKinds.h"
#include "render/ScreenSpaceTranslation.h"
#include "eye/ViewState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
class CMovable : public EyeDisplayObject
{
  public:
    CMovable() { CreateTransformProperties(true, true, true); }
    EyeGuid GetClassGuid() const override { return EyeGuid{0x5ce9e0d1, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}}; }
    std::string GetClassName() const override { return "Movable"; }
};

// A view record looking down -Y from (0, -10, 0) with +Z up, 100 x 100 pixels.
SViewState MakeView(bool bOrthographic)
{
    SViewState s;
    // Model-view: world to eye, eye looks along -Z: x -> x, z -> y, -y -> z, then 10 back.
    const double adModelview[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -10, 1};
    std::memcpy(s.m_adModelview, adModelview, sizeof(adModelview));
    double adProjection[16] = {};
    if (bOrthographic)
    {
        // glOrtho(-5, 5, -5, 5, 0.1, 100).
        adProjection[0] = 0.2;
        adProjection[5] = 0.2;
        adProjection[10] = -2.0 / 99.9;
        adProjection[14] = -100.1 / 99.9;
        adProjection[15] = 1.0;
    }
    else
    {
        // gluPerspective(90, 1, 0.1, 100).
        adProjection[0] = 1.0;
        adProjection[5] = 1.0;
        adProjection[10] = -100.1 / 99.9;
        adProjection[11] = -1.0;
        adProjection[14] = -20.0 / 99.9;
    }
    std::memcpy(s.m_adProjection, adProjection, sizeof(adProjection));
    const int anViewport[4] = {0, 0, 100, 100};
    std::memcpy(s.m_anViewport, anViewport, sizeof(anViewport));
    const float afRight[3] = {1, 0, 0}, afUp[3] = {0, 0, 1};
    std::memcpy(s.m_afRight, afRight, sizeof(afRight));
    std::memcpy(s.m_afUp, afUp, sizeof(afUp));
    return s;
}
} // namespace

TEST(ScreenSpaceTranslationTest, ObjectsFollowTheCursorInTheViewPlane)
{
    CScopedShaderApp cApp;
    for (bool bOrthographic : {false, true})
    {
        SViewState sView = MakeView(bOrthographic);
        CMovable a, b;
        a.SetTranslation(EyeVec3(0, 0, 0));
        b.SetTranslation(EyeVec3(1, 2, 3));
        // Grab the centre pixel at the depth of the plane y = 0.
        double w[3] = {};
        gluProject(0, 0, 0, sView.m_adModelview, sView.m_adProjection, sView.m_anViewport, &w[0], &w[1],
                   &w[2]);
        CScreenSpaceTranslation cMover;
        cMover.Begin(&sView, 50, 50, float(w[2]), {&a, &b});
        ASSERT_TRUE(cMover.m_bActive);
        EXPECT_NEAR(cMover.m_afPlane[1], -1.0f, 1e-6f) << "the plane faces the viewer";
        // Ten pixels right and up.
        cMover.Drag(&sView, 60, 60);
        const EyeVec3 vA = a.GetTranslation(), vB = b.GetTranslation();
        EXPECT_GT(vA.x, 0.0f);
        EXPECT_GT(vA.z, 0.0f);
        EXPECT_NEAR(vA.y, 0.0f, 1e-3f) << "moves stay in the view plane";
        EXPECT_NEAR(vB.x - vA.x, 1.0f, 1e-5f) << "the objects keep their offsets";
        EXPECT_NEAR(vB.y - vA.y, 2.0f, 1e-5f);
        EXPECT_NEAR(vB.z - vA.z, 3.0f, 1e-5f);
        if (bOrthographic)
        {
            EXPECT_NEAR(vA.x, 1.0f, 1e-3f) << "ten pixels of a ten-unit, 100-pixel view";
        }
        // Back to the grab pixel: back to the start.
        cMover.Drag(&sView, 50, 50);
        EXPECT_NEAR(a.GetTranslation().Length(), 0.0f, 1e-4f);
        cMover.Clear();
        EXPECT_FALSE(cMover.m_bActive);
        cMover.Drag(&sView, 70, 70);
        EXPECT_NEAR(a.GetTranslation().Length(), 0.0f, 1e-4f) << "nothing moves after the drag";
    }

    // A record that cannot unproject leaves the mover inactive.
    SViewState sBroken;
    CMovable c;
    CScreenSpaceTranslation cMover;
    cMover.Begin(&sBroken, 1, 1, 0.5f, {&c});
    EXPECT_FALSE(cMover.m_bActive);
    EXPECT_TRUE(cMover.m_vEntries.empty());
}

namespace
{
// The owner of a curve: counts the offsets its control points report.
class CCurveNode : public CTestNode
{
  public:
    CCurveNode() : CTestNode(std::make_shared<STestKindConfig>()) {}
    void SetControlPointOffset(int32_t nIndex, const EyeVec3&) override { m_vMoved.push_back(nIndex); }
    std::vector<int32_t> m_vMoved;
};

// Records the undo steps the mover asks for.
class CUndoApp : public CHeadlessApp
{
  public:
    CUndoApp() : m_pPrevious(g_pSysApp) { g_pSysApp = this; }
    ~CUndoApp() override { g_pSysApp = m_pPrevious; }
    void AddUndo(EyeBase* pObject, const std::string& strAction, bool) override
    {
        m_vUndo.push_back(pObject);
        EXPECT_EQ(strAction, "screen space translation");
    }
    std::vector<EyeBase*> m_vUndo;

  private:
    EyeSysApp* m_pPrevious;
};
} // namespace

// A dragged anchor takes its two handles along by the same delta and the undo step goes to the
// curve's node, at the first move; a dragged handle records itself too; the first point of a curve
// never moves, and a drag that holds it moves nothing.
TEST(ScreenSpaceTranslationTest, ControlPointsMoveThroughTheirCurve)
{
    CUndoApp cApp;
    SViewState sView = MakeView(true);
    double w[3] = {};
    gluProject(0, 0, 0, sView.m_adModelview, sView.m_adProjection, sView.m_anViewport, &w[0], &w[1], &w[2]);
    CCurveNode cNode;
    std::vector<std::unique_ptr<CControlPoint>> vOwned;
    std::vector<CControlPoint*> vChain;
    for (int i = 0; i < 7; ++i)
    {
        vOwned.push_back(std::make_unique<CControlPoint>());
        vChain.push_back(vOwned.back().get());
        vChain.back()->m_nIndex = i;
        vChain.back()->m_pOwnerNode = &cNode;
        vChain.back()->m_vPosition = EyeVec3(float(i), 0, 0);
        vChain.back()->m_vLastPosition = vChain.back()->m_vPosition;
    }
    CControlPoint::LinkChain(vChain);

    struct SCase
    {
        const char* szName;
        int nGrabbed;
        std::vector<int> vMoved;
        size_t nUndoSteps;
    };
    const SCase aCases[] = {
        {"anchor with its handles", 3, {2, 3, 4}, 1},
        {"a handle alone", 4, {4}, 2},
        {"the first anchor", 0, {}, 0},
    };
    for (const SCase& c : aCases)
    {
        cApp.m_vUndo.clear();
        cNode.m_vMoved.clear();
        std::vector<EyeVec3> vBefore;
        for (CControlPoint* p : vChain)
            vBefore.push_back(p->m_vPosition);
        CScreenSpaceTranslation cMover;
        cMover.Begin(&sView, 50, 50, float(w[2]), {vChain[size_t(c.nGrabbed)]});
        // A press that has not moved edits nothing and records nothing.
        EXPECT_TRUE(cApp.m_vUndo.empty()) << c.szName;
        EXPECT_TRUE(cNode.m_vMoved.empty()) << c.szName;
        cMover.Drag(&sView, 60, 60);
        std::vector<int> vMoved;
        for (int i = 0; i < 7; ++i)
        {
            const EyeVec3 d = vChain[size_t(i)]->m_vPosition - vBefore[size_t(i)];
            if (d.Length() > 1e-4f)
            {
                vMoved.push_back(i);
                EXPECT_NEAR(d.x, 1.0f, 1e-3f) << c.szName << " point " << i;
                EXPECT_NEAR(d.z, 1.0f, 1e-3f) << c.szName << " point " << i;
            }
        }
        EXPECT_EQ(vMoved, c.vMoved) << c.szName;
        std::sort(cNode.m_vMoved.begin(), cNode.m_vMoved.end());
        EXPECT_EQ(cNode.m_vMoved, c.vMoved) << c.szName << ": the curve hears of each move";
        ASSERT_EQ(cApp.m_vUndo.size(), c.nUndoSteps) << c.szName;
        if (c.nUndoSteps > 0)
        {
            EXPECT_EQ(cApp.m_vUndo[0], static_cast<EyeBase*>(&cNode)) << c.szName;
        }
        // The steps are recorded once a drag, at its first move.
        cMover.Drag(&sView, 65, 65);
        EXPECT_EQ(cApp.m_vUndo.size(), c.nUndoSteps) << c.szName;
        EXPECT_EQ(cMover.m_bActive, c.nUndoSteps > 0) << c.szName;
        for (int i = 0; i < 7; ++i)
        {
            vChain[size_t(i)]->m_vPosition = EyeVec3(float(i), 0, 0);
            vChain[size_t(i)]->m_vLastPosition = vChain[size_t(i)]->m_vPosition;
        }
    }
}
