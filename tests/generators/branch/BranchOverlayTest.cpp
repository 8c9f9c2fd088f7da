// The branch's viewport overlays drawn into a small framebuffer: nothing for an unselected branch,
// the spine hints, vertex frames and bone glyphs each with its draw flag, and the children drawn
// either way.

#include "tests/generators/branch/BranchTestSupport.h"

#include "eye/ConstantBuffer.h"
#include "eye/ViewState.h"
#include "model/geometry/SkinVertex.h"
#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"
#include "support/StandInApp.h"
#include "support/TestEnvironment.h"

namespace
{
constexpr int c_nOverlaySize = 64;

// The application while the user drags a value, or not.
class CDraggingApp : public CStandInApp
{
  public:
    explicit CDraggingApp(bool bDragging) : m_bDragging(bDragging) {}
    bool IsDraggingValue() override { return m_bDragging; }

  private:
    bool m_bDragging;
};

// The application in node edit mode, where selecting a node selects the node itself.
class COverlayNodeEditApp : public CStandInApp
{
  public:
    int GetEditMode() override { return 1; }
};

class BranchOverlay : public TGLFramebufferTest<c_nOverlaySize>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest<c_nOverlaySize>::SetUp();
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        TGLFramebufferTest<c_nOverlaySize>::TearDown();
    }

    // Looks along -Y at the box of the trunk (X to the right, Z up) and draws the model's root.
    void Draw(BranchTest::SBranchModel& rTree, CBranchNode* pTrunk, uint32_t uiFlags)
    {
        Look(rTree, pTrunk, uiFlags);
        pTrunk->DrawNode(true, 0, 0, nullptr);
        glFinish();
    }
    // The same view, the model's overlay pass drawing.
    void DrawModelOverlays(BranchTest::SBranchModel& rTree, CBranchNode* pTrunk, uint32_t uiFlags)
    {
        Look(rTree, pTrunk, uiFlags);
        SViewState sView;
        rTree.model.DrawNodeOverlays(&sView);
        glFinish();
    }
    void Look(BranchTest::SBranchModel& rTree, CBranchNode* pTrunk, uint32_t uiFlags)
    {
        EyeBounds cBox;
        for (const SSpinePoint& rPoint : pTrunk->m_vSpine)
            cBox.Include(rPoint.m_vPosition);
        const float fMargin = 3.0f;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(cBox.vMin.x - fMargin, cBox.vMax.x + fMargin, cBox.vMin.z - fMargin, cBox.vMax.z + fMargin, -100.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rTree.model.m_uiDrawFlags = uiFlags;
    }

    // Pixels of exactly this colour, and pixels that are not black.
    static std::pair<int, int> Count(int r, int g, int b)
    {
        std::vector<unsigned char> vPixels(4 * c_nOverlaySize * c_nOverlaySize);
        glReadPixels(0, 0, c_nOverlaySize, c_nOverlaySize, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        int nExact = 0, nLit = 0;
        for (size_t i = 0; i < vPixels.size(); i += 4)
        {
            if (std::abs(vPixels[i] - r) <= 2 && std::abs(vPixels[i + 1] - g) <= 2 && std::abs(vPixels[i + 2] - b) <= 2)
                ++nExact;
            if (vPixels[i] + vPixels[i + 1] + vPixels[i + 2] > 0)
                ++nLit;
        }
        return {nExact, nLit};
    }
};

TEST_F(BranchOverlay, FlagsAndSelectionChooseTheOverlays)
{
    BranchTest::SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_GE(pTrunk->m_sLod0.m_vSpine.size(), 2u);
    SBone sBone;
    sBone.m_vStart = pTrunk->m_sLod0.m_vSpine.front().m_vPosition;
    sBone.m_vEnd = pTrunk->m_sLod0.m_vSpine.back().m_vPosition;
    sBone.m_fRadius = 1.0f;
    pTrunk->m_sLod0.m_vBones = {sBone};

    struct SCase
    {
        const char* szName;
        uint32_t uiFlags;
        bool bSelected;
        bool bHintColour;
        bool bLit;
    };
    const SCase aCases[] = {
        {"NotSelected", CBranchNode::c_uiOverlayHints | CBranchNode::c_uiOverlayNormals | CBranchNode::c_uiOverlayBones,
         false, false, false},
        {"NoFlags", 0, true, false, false},
        {"Hints", CBranchNode::c_uiOverlayHints, true, true, true},
        {"Normals", CBranchNode::c_uiOverlayNormals, true, false, true},
        {"Bones", CBranchNode::c_uiOverlayBones, true, false, true},
    };
    for (const SCase& c : aCases)
    {
        pTrunk->SetSelected(c.bSelected);
        Draw(tree, pTrunk, c.uiFlags);
        const std::pair<int, int> nCounts = Count(128, 255, 255);
        EXPECT_EQ(nCounts.first > 0, c.bHintColour) << c.szName;
        EXPECT_EQ(nCounts.second > 0, c.bLit) << c.szName << " " << nCounts.second;
    }
    // A selected branch hidden by isolation draws no overlay.
    pTrunk->SetSelected(true);
    pTrunk->SetIsolateHidden(true);
    Draw(tree, pTrunk, CBranchNode::c_uiOverlayHints | CBranchNode::c_uiOverlayNormals | CBranchNode::c_uiOverlayBones);
    EXPECT_EQ(Count(128, 255, 255).second, 0);
    pTrunk->SetIsolateHidden(false);
    pTrunk->SetSelected(false);
}

// The cage of a failed SubD attachment shows as an orange wireframe with "Cages" while the branch is
// selected by its generator; without the failure or the flag nothing is drawn.
TEST_F(BranchOverlay, CageWireframeOfAFailedAttachment)
{
    BranchTest::SBranchModel tree;
    BranchTest::SBranchModel::SetInt(tree.pTrunks, "Skin:Type", 1);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pTrunk->m_pSubD, nullptr);
    ASSERT_FALSE(pTrunk->m_pSubD->m_vCageQuads.empty());
    tree.pTrunks->SetSelected(true);
    for (bool bFailed : {false, true})
        for (uint32_t uiFlags : {0u, CBranchNode::c_uiOverlayCages})
        {
            pTrunk->m_pSubD->m_bAttachmentFailed = bFailed;
            Draw(tree, pTrunk, uiFlags);
            EXPECT_EQ(Count(255, 128, 0).first > 0, bFailed && uiFlags != 0) << bFailed << uiFlags;
        }
    // The record's mark turns the wireframe red; the selected node itself shows it yellow.
    struct SColourCase
    {
        bool bMarked;
        bool bNodeSelected;
        int aRgb[3];
    };
    for (const SColourCase& c : {SColourCase{true, false, {255, 0, 0}}, SColourCase{false, false, {255, 128, 0}},
                                 SColourCase{true, true, {255, 255, 0}}})
    {
        pTrunk->m_pSubD->m_bCageMarked = c.bMarked;
        // In node edit mode: a selection request in generator edit mode would select the generator.
        COverlayNodeEditApp cApp;
        pTrunk->SetSelected(c.bNodeSelected);
        Draw(tree, pTrunk, CBranchNode::c_uiOverlayCages);
        EXPECT_GT(Count(c.aRgb[0], c.aRgb[1], c.aRgb[2]).first, 0) << c.bMarked << c.bNodeSelected;
        for (const SColourCase& o : {SColourCase{true, false, {255, 0, 0}}, SColourCase{false, false, {255, 128, 0}}})
            if (o.aRgb[1] != c.aRgb[1])
            {
                EXPECT_EQ(Count(o.aRgb[0], o.aRgb[1], o.aRgb[2]).first, 0) << c.bMarked << c.bNodeSelected;
            }
    }
    pTrunk->SetSelected(false);
    // A new compute starts the record afresh, mark cleared.
    ASSERT_TRUE(tree.Compute());
    ASSERT_NE(tree.Trunk()->m_pSubD, nullptr);
    EXPECT_FALSE(tree.Trunk()->m_pSubD->m_bCageMarked);
    tree.pTrunks->SetSelected(false);
}

// The node the edit tools work on shows the two wind directions packed into its first vertex as a
// red and a green point; any other node does not.
TEST_F(BranchOverlay, EditNodeShowsItsPackedWindDirections)
{
    BranchTest::SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_GT(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    float* afWind = pTrunk->m_sLod0.m_cSkin0.m_pVertices[0].m_sBranchWind.m_afWords;
    // Two vectors that end beside the trunk, inside the view.
    const EyeVec3 vBase = pTrunk->m_vSpine.front().m_vPosition;
    const EyeVec3 vRed = vBase + EyeVec3(1.0f, 0.0f, 5.0f);
    afWind[0] = DirectionToSphericalKey(vRed);
    afWind[3] = DirectionToSphericalKey(vBase + EyeVec3(-1.0f, 0.0f, 12.0f));
    // The decoded vectors keep their directions, their lengths cut to tenths.
    EXPECT_LT((SphericalKeyToDirection(afWind[0]).Normalized() - vRed.Normalized()).Length(), 0.05f);
    pTrunk->SetSelected(true);
    for (bool bEditNode : {false, true})
    {
        tree.model.m_pRayCastTarget = bEditNode ? pTrunk : tree.model.m_pRootNode;
        Draw(tree, pTrunk, 0);
        EXPECT_EQ(Count(255, 0, 0).first > 0, bEditNode) << bEditNode;
        EXPECT_EQ(Count(0, 255, 0).first > 0, bEditNode) << bEditNode;
    }
    tree.model.m_pRayCastTarget = nullptr;
    pTrunk->SetSelected(false);
}

// The spine of a "Spine only" branch is drawn yellow, with the yellow in the render-mode programs'
// colour constant as well.
TEST_F(BranchOverlay, SpineOnlyLineSetsTheProgramColour)
{
    BranchTest::SBranchModel tree;
    BranchTest::SBranchModel::SetInt(tree.pTrunks, "Skin:Type", 3);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_GE(pTrunk->m_sLod0.m_vSpine.size(), 2u);
    g_cConstantBuffer.Set4(426, 0.0f, 0.0f, 0.0f, 0.0f);
    pTrunk->SetSelected(true);
    Draw(tree, pTrunk, 0);
    pTrunk->SetSelected(false);
    EXPECT_GT(Count(255, 255, 0).first, 0);
    const float* afColour = g_cConstantBuffer.m_afValues + 426;
    EXPECT_EQ(std::vector<float>(afColour, afColour + 4), (std::vector<float>{1.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(IsShaderProgramBound());
}
} // namespace

// While a shape-control value is dragged the model's draw hands its highlight word to the nodes, and a
// subdivision-skinned branch that is not selected shows its shape-control sphere; without a drag the
// word is not handed on and the sphere stays hidden.
TEST_F(BranchOverlay, DraggedShapeControlShowsTheSphereThroughTheModelDraw)
{
    BranchTest::SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_FALSE(pTrunk->m_vSpine.empty());
    pTrunk->SetSelected(false);
    tree.pTrunks->SetSelected(false);
    pTrunk->m_uFlagsA |= 8u;
    pTrunk->m_bHasShapeControl = true;
    pTrunk->m_vShapeControlAnchor = pTrunk->m_vSpine[pTrunk->m_vSpine.size() / 2].m_vPosition;
    // The circle well away from the green centre point.
    pTrunk->m_fShapeControlSize = 2.5f;
    tree.model.m_nNodeDrawOption = 16;
    for (bool bDragging : {false, true})
    {
        CDraggingApp cApp(bDragging);
        DrawModelOverlays(tree, pTrunk, CBranchNode::c_uiOverlayHints);
        EXPECT_EQ(Count(0, 255, 0).first > 0, bDragging) << bDragging;
    }
    pTrunk->m_uFlagsA &= static_cast<uint8_t>(~8u);
}
