// The manipulator records of the edited nodes: each node adds its slots and fills its own records, the
// records follow the nodes on every update, a changed set of nodes rebuilds them, the nodes a window
// edits are chosen by the edit mode, and the dials and arrows draw over the view.

#include "scene/NodeManipulators.h"

#include "eye/ViewState.h"
#include "generators/batched_leaf/BatchedLeafNode.h"
#include "generators/spine/ProxyNode.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"
#include "support/GeneratorTestKinds.h"
#include "support/StandInApp.h"
#include "tests/generators/spine/SpineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A stick with one dial and one arrow at its position; counts how often it is asked.
class CDialStick : public CTestStickNode
{
  public:
    void AddManipulators(std::vector<void*>& vManipulators) override
    {
        ++m_nAdds;
        CNode::AddManipulators(vManipulators);
        vManipulators.resize(vManipulators.size() + 2, nullptr);
    }
    void PlaceManipulators(std::vector<void*>& vManipulators) override
    {
        ++m_nPlaces;
        for (int i = 0; i < 2; ++i)
        {
            SManipulator& r = *static_cast<SManipulator*>(vManipulators[static_cast<size_t>(m_nFirstManipulator + i)]);
            r.m_pOwner = this;
            r.m_nKind = 4 + i;
            r.m_vPosition = m_vecStart;
            r.m_vLabelPoint = m_vecStart + EyeVec3(1.0f, 0.0f, 0.0f);
            r.m_fInnerRadius = 0.3f;
            r.m_fOuterRadius = 0.5f;
            r.m_fEndAngle = 3.1415927f;
            r.m_nSegments = 8;
        }
    }
    int m_nAdds = 0;
    int m_nPlaces = 0;
};

// Answers the edit mode a test sets.
class CManipulatorTestApp : public CStandInApp
{
  public:
    int GetEditMode() override { return m_nEditMode; }
    int m_nEditMode = 0;
};

// A model with proxies and a generator of dial sticks below the test root.
struct SManipulatorTree : STestTree
{
    SManipulatorTree()
    {
        m_pProxyTemplate = new CProxyNode;
        model.AddNodeTemplate(m_pProxyTemplate);
        m_pProxies = new CGenerator(&model, m_pProxyTemplate);
        model.AddGenerator(m_pProxies);
        model.CreateLink(pRootGenerator, m_pProxies);
        m_pProxies->EyePropertyContainer::Update();
        m_pProxy = static_cast<CProxyNode*>(m_pProxies->CreateNode(1));
        m_pProxy->SetGenerator(m_pProxies);
        m_pProxies->AddNode(m_pProxy);
        m_pProxy->LinkTo(pRoot, true);
        for (uint32_t r = 0; r < CProxyNode::eRecordCount; ++r)
            m_pProxies->AssignNodeProperty(m_pProxy, r);
        m_pProxy->ComputeNode();
    }

    CProxyNode* m_pProxyTemplate = nullptr;
    CGenerator* m_pProxies = nullptr;
    CProxyNode* m_pProxy = nullptr;
};

void ExpectManipulatorVec(const EyeVec3& v, const EyeVec3& e, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, e.x, fTolerance);
    EXPECT_NEAR(v.y, e.y, fTolerance);
    EXPECT_NEAR(v.z, e.z, fTolerance);
}
} // namespace

TEST(NodeManipulators, EachNodeFillsItsOwnRecordsAndTheyFollowItsMoves)
{
    CDialStick a;
    CDialStick b;
    a.m_vecStart = EyeVec3(1.0f, 2.0f, 3.0f);
    b.m_vecStart = EyeVec3(-4.0f, 0.0f, 0.5f);
    std::vector<CNode*> vEdited{&a, &b};
    CNodeManipulators cManipulators([&](std::vector<CNode*>& v) { v = vEdited; });

    cManipulators.Update();
    ASSERT_EQ(cManipulators.GetRecordCount(), 4u);
    EXPECT_EQ(a.m_nFirstManipulator, 0);
    EXPECT_EQ(b.m_nFirstManipulator, 2);
    const struct
    {
        CDialStick* pOwner;
        int32_t nKind;
    } aRecords[] = {{&a, 4}, {&a, 5}, {&b, 4}, {&b, 5}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(cManipulators.GetRecord(i).m_pOwner, aRecords[i].pOwner) << i;
        EXPECT_EQ(cManipulators.GetRecord(i).m_nKind, aRecords[i].nKind) << i;
        ExpectManipulatorVec(cManipulators.GetRecord(i).m_vPosition, aRecords[i].pOwner->m_vecStart);
    }
    const SManipulator* pFirst = &cManipulators.GetRecord(0);

    // The same nodes: no new slots, the records keep their places and follow the moved node.
    a.m_vecStart = EyeVec3(7.0f, 7.0f, 7.0f);
    cManipulators.Update();
    EXPECT_EQ(a.m_nAdds, 1);
    EXPECT_EQ(a.m_nPlaces, 2);
    EXPECT_EQ(&cManipulators.GetRecord(0), pFirst);
    ExpectManipulatorVec(cManipulators.GetRecord(1).m_vPosition, EyeVec3(7.0f, 7.0f, 7.0f));

    // A requested rebuild asks the nodes for their slots again.
    cManipulators.RequestRebuild();
    cManipulators.Update();
    EXPECT_EQ(a.m_nAdds, 2);
    EXPECT_EQ(cManipulators.GetRecordCount(), 4u);

    // A node that leaves is not asked again; the one left starts the list.
    vEdited = {&b};
    cManipulators.Update();
    EXPECT_EQ(a.m_nAdds, 2);
    EXPECT_EQ(a.m_nPlaces, 3);
    ASSERT_EQ(cManipulators.GetRecordCount(), 2u);
    EXPECT_EQ(b.m_nFirstManipulator, 0);
    EXPECT_EQ(cManipulators.GetRecord(0).m_pOwner, &b);

    // No edited node: no records.
    vEdited.clear();
    cManipulators.Update();
    EXPECT_EQ(cManipulators.GetRecordCount(), 0u);
    EXPECT_TRUE(cManipulators.GetNodes().empty());
}

// The proxy's six records (three dials, three offset arrows) reach the viewport list and sit on the
// proxy: the seam works with the kinds' own fill, not only with a test node.
TEST(NodeManipulators, ProxyDialsAndArrowsReachTheList)
{
    SManipulatorTree t;
    CNodeManipulators cManipulators([&](std::vector<CNode*>& v) { v = {t.m_pProxy}; });
    cManipulators.Update();
    ASSERT_EQ(cManipulators.GetRecordCount(), static_cast<size_t>(CProxyNode::c_nManipulatorCount));
    const char* const apNames[6] = {"Right rotation", "Out rotation", "Up rotation", "X offset", "Y offset", "Z offset"};
    for (size_t i = 0; i < 6; ++i)
    {
        const SManipulator& r = cManipulators.GetRecord(i);
        EXPECT_EQ(r.m_strName, apNames[i]);
        EXPECT_EQ(r.m_pOwner, t.m_pProxy);
        EXPECT_EQ(r.m_nKind, i < 3 ? 4 : 5);
        const EyeVec3 vExpected =
            i < 3 ? t.m_pProxy->m_vecStart : t.m_pProxy->m_vecStart + t.m_pProxy->m_matStartFrame.GetRow(static_cast<int>(i) - 3);
        ExpectManipulatorVec(r.m_vPosition, vExpected);
    }
}

TEST(NodeManipulators, EditModeChoosesTheEditedNodes)
{
    CManipulatorTestApp cApp;
    SManipulatorTree t;
    CProxyNode* pSecond = static_cast<CProxyNode*>(t.m_pProxies->CreateNode(1));
    pSecond->SetGenerator(t.m_pProxies);
    t.m_pProxies->AddNode(pSecond);
    pSecond->LinkTo(t.pRoot, true);
    // The edit node is looked for in compute order, which the test tree (without a Tree generator)
    // does not make itself.
    t.model.m_vComputeOrder = {t.pRootGenerator, t.m_pProxies};
    std::vector<CNode*> vNodes{t.pRoot};

    // Nothing selected: no edit node, nothing edited in either mode.
    for (int nMode : {0, 1})
    {
        CNodeManipulators::CollectEditedNodes(t.model, nMode, vNodes);
        EXPECT_TRUE(vNodes.empty()) << nMode;
    }
    // A selected generator: its first node is the edit node, in either mode while no node is selected.
    t.m_pProxies->SetSelected(true);
    for (int nMode : {0, 1})
    {
        CNodeManipulators::CollectEditedNodes(t.model, nMode, vNodes);
        EXPECT_EQ(vNodes, std::vector<CNode*>{t.m_pProxy}) << nMode;
    }
    // Selected nodes count in node edit mode only.
    cApp.m_nEditMode = 1;
    pSecond->SetSelected(true);
    cApp.m_nEditMode = 0;
    CNodeManipulators::CollectEditedNodes(t.model, 0, vNodes);
    EXPECT_EQ(vNodes, std::vector<CNode*>{t.m_pProxy});
    CNodeManipulators::CollectEditedNodes(t.model, 1, vNodes);
    EXPECT_EQ(vNodes, std::vector<CNode*>{pSecond});
    cApp.m_nEditMode = 1;
    pSecond->SetSelected(false);
    t.m_pProxies->SetSelected(false);
    cApp.m_nEditMode = 0;
}

// A dial's band lies in its frame's Y-Z plane between the radii (times the handle scale) over its arc;
// an arrow runs from its position toward its label point, eight widths long, across the view.
TEST(NodeManipulators, StripsOfDialsAndArrows)
{
    SManipulator sDial;
    sDial.m_nKind = 4;
    sDial.m_vPosition = EyeVec3(1.0f, 1.0f, 1.0f);
    sDial.m_fInnerRadius = 1.0f;
    sDial.m_fOuterRadius = 1.5f;
    sDial.m_fStartAngle = 0.0f;
    sDial.m_fEndAngle = 1.5707964f;
    sDial.m_nSegments = 4;
    const std::vector<EyeVec3> vBand = CNodeManipulators::BuildStrip(sDial, 2.0f, EyeVec3(0, -1, 0));
    ASSERT_EQ(vBand.size(), 10u);
    // Identity frame: Y then Z; the first pair on +Y, the last on +Z, radii 2 and 3.
    ExpectManipulatorVec(vBand[0], EyeVec3(1.0f, 3.0f, 1.0f));
    ExpectManipulatorVec(vBand[1], EyeVec3(1.0f, 4.0f, 1.0f));
    ExpectManipulatorVec(vBand[8], EyeVec3(1.0f, 1.0f, 3.0f));
    ExpectManipulatorVec(vBand[9], EyeVec3(1.0f, 1.0f, 4.0f));
    for (const EyeVec3& p : vBand)
        EXPECT_NEAR(p.x, 1.0f, 1e-5f);

    SManipulator sArrow;
    sArrow.m_nKind = 5;
    sArrow.m_fSize = 1.0f;
    sArrow.m_vPosition = EyeVec3(0.0f, 0.0f, 0.0f);
    sArrow.m_vLabelPoint = EyeVec3(0.0f, 0.0f, 5.0f);
    const std::vector<EyeVec3> vArrow = CNodeManipulators::BuildStrip(sArrow, 1.0f, EyeVec3(0, -1, 0));
    ASSERT_EQ(vArrow.size(), 6u);
    const float c = 0.65f;
    ExpectManipulatorVec(vArrow[0], EyeVec3());
    ExpectManipulatorVec(vArrow[5], EyeVec3(0.0f, 0.0f, 8.0f * c));
    // The width runs across the arrow and the view direction (along X here), c to each side.
    EXPECT_NEAR(std::fabs(vArrow[1].x), c, 1e-5f);
    EXPECT_NEAR(vArrow[1].x, -vArrow[2].x, 1e-5f);
    EXPECT_NEAR(vArrow[1].y, 0.0f, 1e-5f);

    // Nothing to draw: other kinds, a dial without segments, an arrow along the view or without length.
    SManipulator sNone;
    SManipulator sFlat = sDial;
    sFlat.m_nSegments = 0;
    SManipulator sAlongView = sArrow;
    sAlongView.m_vLabelPoint = EyeVec3(0.0f, -3.0f, 0.0f);
    SManipulator sShort = sArrow;
    sShort.m_vLabelPoint = sShort.m_vPosition;
    for (const SManipulator* p : {&sNone, &sFlat, &sAlongView, &sShort})
        EXPECT_TRUE(CNodeManipulators::BuildStrip(*p, 1.0f, EyeVec3(0, -1, 0)).empty());
}

namespace
{
constexpr int c_nManipulatorDrawSize = 64;

class NodeManipulatorsDraw : public TGLFramebufferTest<c_nManipulatorDrawSize>
{
};

// Pixels of the framebuffer that are not black.
int CountLitManipulatorPixels()
{
    std::vector<unsigned char> vPixels(4 * c_nManipulatorDrawSize * c_nManipulatorDrawSize);
    glReadPixels(0, 0, c_nManipulatorDrawSize, c_nManipulatorDrawSize, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
    int nLit = 0;
    for (size_t i = 0; i < vPixels.size(); i += 4)
        if (vPixels[i] + vPixels[i + 1] + vPixels[i + 2] > 0)
            ++nLit;
    return nLit;
}
} // namespace

// In the overlay pass of a view the dial and the arrow draw (a pick, a shadow pass or the geometry pass draw nothing);
// a band of 40 pixels' worth of handle scale lands on screen.
TEST_F(NodeManipulatorsDraw, HandlesDrawInTheOverlayPassOnly)
{
    CDialStick cStick;
    cStick.m_vecStart = EyeVec3();
    CNodeManipulators cManipulators([&](std::vector<CNode*>& v) { v = {&cStick}; });

    // The view looks down -Z over [-32, 32] in x and y: one unit per pixel.
    SViewState sView;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-32.0, 32.0, -32.0, 32.0, -100.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glGetDoublev(GL_MODELVIEW_MATRIX, sView.m_adModelview);
    glGetDoublev(GL_PROJECTION_MATRIX, sView.m_adProjection);
    glGetIntegerv(GL_VIEWPORT, sView.m_anViewport);
    const float afDirection[3] = {0.0f, 0.0f, -1.0f};
    std::copy(std::begin(afDirection), std::end(afDirection), sView.m_afDirection);
    EXPECT_NEAR(CNodeManipulators::UnitsPerPixel(EyeVec3(), sView), 1.0f, 1e-4f);

    const struct
    {
        int32_t nPass;
        bool bPicking;
        bool bShadow;
        bool bDrawn;
    } aCases[] = {{1, false, false, true}, {0, false, false, false}, {1, true, false, false}, {1, false, true, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nPass << c.bPicking << c.bShadow);
        sView.m_nObjectPass = c.nPass;
        sView.m_bShadowRender = c.bShadow;
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        cManipulators.Draw(&sView, c.bPicking);
        if (c.bDrawn)
            EXPECT_GT(CountLitManipulatorPixels(), 0);
        else
            EXPECT_EQ(CountLitManipulatorPixels(), 0);
    }
    EXPECT_EQ(cManipulators.GetRecordCount(), 2u);
}

// A node that changes after the list was built gets records that match it: a spine that gains its
// points shows its handles, and a force bound to a selected spine adds its arrow without the spine
// writing into the records of the node listed after it.
TEST(NodeManipulators, ChangedNodesGetMatchingRecords)
{
    SpineTest::SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pSpine = tree.Trunk();
    ASSERT_NE(pSpine, nullptr);
    CDialStick cStick;
    cStick.m_vecStart = EyeVec3(5.0f, 6.0f, 7.0f);
    CNodeManipulators cManipulators([&](std::vector<CNode*>& v) { v = {pSpine, &cStick}; });

    // Without spine points the spine offers no handles.
    std::vector<SSpinePoint> vPoints;
    vPoints.swap(pSpine->m_vLods.front()->m_apParts[0]->m_vPoints);
    cManipulators.Update();
    EXPECT_EQ(pSpine->m_nFirstManipulator, -1);
    ASSERT_EQ(cManipulators.GetRecordCount(), 2u);

    // The spine's update brings its points: its six handles come before the stick's two.
    vPoints.swap(pSpine->m_vLods.front()->m_apParts[0]->m_vPoints);
    pSpine->Update(0);
    EXPECT_TRUE(pSpine->NeedsManipulatorRebuild());
    cManipulators.Update();
    ASSERT_EQ(cManipulators.GetRecordCount(), 8u);
    EXPECT_FALSE(pSpine->NeedsManipulatorRebuild());
    EXPECT_EQ(cManipulators.GetRecord(0).m_strName, "Start angle");
    EXPECT_EQ(cManipulators.GetRecord(5).m_strName, "Rotation");
    EXPECT_EQ(cManipulators.GetRecord(6).m_pOwner, &cStick);

    // A force bound while the spine is edited: its arrow appears and the stick's records stay its own.
    CForceObject cForce(&tree.model);
    cForce.SetName("Wall");
    pSpine->AddForceBinding(&cForce, true);
    cManipulators.Update();
    ASSERT_EQ(cManipulators.GetRecordCount(), 9u);
    EXPECT_EQ(cManipulators.GetRecord(6).m_strName, "Wall");
    EXPECT_EQ(cManipulators.GetRecord(6).m_pOwner, pSpine);
    for (size_t i : {7u, 8u})
    {
        EXPECT_EQ(cManipulators.GetRecord(i).m_pOwner, &cStick) << i;
        ExpectManipulatorVec(cManipulators.GetRecord(i).m_vPosition, cStick.m_vecStart);
    }
}

// A batched-leaf generator keeps its leaves in one batched node outside its node list: selecting the
// generator edits that node in either edit mode, and its eleven dials reach the list.
TEST(NodeManipulators, SelectedBatchedGeneratorEditsItsBatchedNode)
{
    CManipulatorTestApp cApp;
    SManipulatorTree t;
    CBatchedLeafNode* pTemplate = new CBatchedLeafNode;
    t.model.AddNodeTemplate(pTemplate);
    CGenerator* pLeaves = new CGenerator(&t.model, pTemplate);
    t.model.AddGenerator(pLeaves);
    t.model.CreateLink(t.pRootGenerator, pLeaves);
    pLeaves->EyePropertyContainer::Update();
    pLeaves->m_pBatchedNode = pTemplate->CreateInstance(1, pLeaves);
    ASSERT_NE(pLeaves->m_pBatchedNode, nullptr);
    pLeaves->m_pBatchedNode->SetGenerator(pLeaves);
    t.model.m_vComputeOrder = {t.pRootGenerator, t.m_pProxies, pLeaves};

    std::vector<CNode*> vNodes;
    for (int nMode : {0, 1})
    {
        CNodeManipulators::CollectEditedNodes(t.model, nMode, vNodes);
        EXPECT_TRUE(vNodes.empty()) << nMode;
    }
    pLeaves->SetSelected(true);
    for (int nMode : {0, 1})
    {
        cApp.m_nEditMode = nMode;
        CNodeManipulators::CollectEditedNodes(t.model, nMode, vNodes);
        EXPECT_EQ(vNodes, std::vector<CNode*>{pLeaves->m_pBatchedNode}) << nMode;
    }

    CNodeManipulators cManipulators([&](std::vector<CNode*>& v) { CNodeManipulators::CollectEditedNodes(t.model, 1, v); });
    cManipulators.Update();
    ASSERT_EQ(cManipulators.GetRecordCount(), 11u);
    for (size_t i = 0; i < 11; ++i)
    {
        EXPECT_EQ(cManipulators.GetRecord(i).m_pOwner, pLeaves->m_pBatchedNode) << i;
        EXPECT_EQ(cManipulators.GetRecord(i).m_nKind, 4) << i;
    }
    cApp.m_nEditMode = 1;
    pLeaves->SetSelected(false);
    cApp.m_nEditMode = 0;
    cManipulators.Clear();
}
