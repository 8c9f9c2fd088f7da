// A spine picked on its own shows its vertices as points in the overlay pass; a spine selected only
// through its generator, or not at all, shows none.

#include "tests/generators/spine/SpineTestSupport.h"

#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"
#include "support/TestEnvironment.h"

using namespace SpineTest;

namespace
{
constexpr int c_nSpinePointsSize = 64;

class SpineSelectedPoints : public TGLFramebufferTest<c_nSpinePointsSize>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest<c_nSpinePointsSize>::SetUp();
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
        TGLFramebufferTest<c_nSpinePointsSize>::TearDown();
    }

    // Looks along -Y at the spine's box (X to the right, Z up), draws the node in white and counts the
    // pixels that are not black.
    static int DrawAndCount(CSpineNode* pNode)
    {
        const EyeBounds cBox = pNode->GetBoundingBox();
        const float fMargin = 1.0f;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(cBox.vMin.x - fMargin, cBox.vMax.x + fMargin, cBox.vMin.z - fMargin, cBox.vMax.z + fMargin,
                -1000.0, 1000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        pNode->DrawNode(false, 0, 0, nullptr);
        glFinish();
        std::vector<unsigned char> vPixels(4 * c_nSpinePointsSize * c_nSpinePointsSize);
        glReadPixels(0, 0, c_nSpinePointsSize, c_nSpinePointsSize, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        int nLit = 0;
        for (size_t i = 0; i < vPixels.size(); i += 4)
            if (vPixels[i] + vPixels[i + 1] + vPixels[i + 2] > 0)
                ++nLit;
        return nLit;
    }
};
} // namespace

TEST_F(SpineSelectedPoints, OnlyANodePickedOnItsOwnShowsItsPoints)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_FALSE(pTrunk->m_vLods.empty());
    tree.model.m_uiDrawFlags = 0;

    const struct
    {
        const char* szName;
        bool bNode;
        bool bGenerator;
        bool bLit;
    } aCases[] = {
        {"Nothing", false, false, false},
        {"Generator", false, true, false},
        {"Node", true, false, true},
    };
    // A node is picked on its own in node edit mode; the flag is set directly, as that mode does.
    auto SelectNode = [pTrunk](bool bOn)
    {
        if (pTrunk->IsSelected() != bOn)
            pTrunk->ToggleSelected();
    };
    for (const auto& c : aCases)
    {
        tree.pTrunks->SetSelected(c.bGenerator);
        SelectNode(c.bNode);
        EXPECT_EQ(DrawAndCount(pTrunk) > 0, c.bLit) << c.szName;
    }
    SelectNode(false);
    tree.pTrunks->SetSelected(false);
}

TEST_F(SpineSelectedPoints, ArmsAreDrawnOnlyWhileTheSpineForks)
{
    // The arms' slots of a spine that does not fork (a node read from a file before its compute, or one
    // whose fork ended) are never drawn: neither as points, nor as bones or normals. The main part is
    // emptied so that whatever is lit comes from the arms.
    const struct
    {
        const char* szName;
        uint32_t uiFlags;
        bool bNode; // picked on its own (points), else through its generator
    } aCases[] = {
        {"Points", 0u, true},
        {"Bones", 0x20u, false},
        {"Normals", 0x100u, false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SSpineModel tree;
        SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Physics:Bones", 4.0f);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_TRUE(pTrunk->m_bBifurcated);
        ASSERT_EQ(pTrunk->m_vLods.size(), 1u);
        SSpineLod& rLevel = *pTrunk->m_vLods[0];
        ASSERT_NE(rLevel.m_apParts[1], nullptr);
        ASSERT_NE(rLevel.m_apParts[2], nullptr);
        ASSERT_FALSE(rLevel.m_apParts[1]->m_vBones.empty());
        rLevel.m_apParts[0] = std::make_unique<SSpinePart>();
        tree.model.m_uiDrawFlags = c.uiFlags;
        if (c.bNode)
            pTrunk->ToggleSelected();
        else
            tree.pTrunks->SetSelected(true);
        ASSERT_GT(DrawAndCount(pTrunk), 0) << "the arms of a fork are drawn";
        pTrunk->m_bBifurcated = false;
        EXPECT_EQ(DrawAndCount(pTrunk), 0) << "arms without a fork are not";
        if (c.bNode)
            pTrunk->ToggleSelected();
        else
            tree.pTrunks->SetSelected(false);
    }
}
